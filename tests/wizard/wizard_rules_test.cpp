// The wizard's rules that need no window: slider arm, destination text,
// directory opening, the previous installation's directory, the artwork.
#include <gtest/gtest.h>

#include <cstring>

#include "artwork.h"
#include "destination_browser.h"
#include "installer_state.h"
#include "progress_pages.h"
#include "state.h"
#include "test_machine.h"
#include "wizard.h"

TEST(SliderPosition, StaysOnTheSliderWhateverTheCounts) {
  struct Case {
    int32_t done, total, range;
    LONG expected;
  } cases[] = {
      {0, 104, 280, 0},     // before the first member
      {52, 104, 280, 139},  // half way: 140 pixels, arm on the 140th
      {104, 104, 280, 279}, // all done: the last pixel
      {150, 104, 280, 279}, // more members than the marker said
      {-3, 104, 280, 0},    // a removal counted below zero
      {5, 0, 280, 0},       // a package of no files
      {5, 10, 0, 0},        // slider length unknown
  };
  for (const Case& c : cases)
    EXPECT_EQ(slider_position(c.done, c.total, c.range), c.expected) << c.done << "/" << c.total << " of " << c.range;
}

TEST(TakeDestination, NeedsADriveAndADirectoryBelowItsRoot) {
  struct Case {
    const char* typed;
    const char* user_path;  // null: refused, user_path unchanged
  } cases[] = {
      {"D:\\APPS\\", "D:\\APPS"},
      {"D:\\APPS\\QRX", "D:\\APPS\\QRX"},
      {"C:\\Program Files\\QRX", "C:\\Program Files\\QRX"},
      {"", nullptr},
      {"QRX", nullptr},
      {"C:QRX", nullptr},
      {"C:\\", nullptr},
      {"C:\\\\", nullptr},
      {"\\QRX", nullptr},
      {"1:\\QRX", nullptr},
      // Decided on the normalised path: these all name the drive's root.
      {"D:\\.", nullptr},
      {"D:\\APPS\\..", nullptr},
      {"D:\\APPS\\..\\..\\", nullptr},
      {"D:\\/", nullptr},
      {"D:\\.\\.\\", nullptr},
      // and these name a folder below it, taken in the form the log records.
      {"D:\\APPS\\..\\QRX", "D:\\QRX"},
      {"D:\\APPS\\.\\QRX\\", "D:\\APPS\\QRX"},
      {"D:/APPS//QRX", "D:\\APPS\\QRX"},
  };
  for (const Case& c : cases) {
    std::strcpy(user_path, "C:\\QRX");
    EXPECT_EQ(take_destination(c.typed), c.user_path ? 0 : 1) << c.typed;
    EXPECT_STREQ(user_path, c.user_path ? c.user_path : "C:\\QRX") << c.typed;
  }
  std::string long_path = "C:\\" + std::string(PATH_BUFFER_SIZE, 'A');
  EXPECT_EQ(take_destination(long_path.c_str()), 1);
}

TEST(OpenDirectory, GoesDownAndUpOneLevel) {
  struct Case {
    const char* from;
    const char* name;
    const char* to;
  } cases[] = {
      {"C:\\OS2", "..", "C:\\"},          {"C:\\OS2\\DLL", "..", "C:\\OS2"}, {"C:\\", "NEW", "C:\\NEW"},
      {"C:\\OS2", "NEW", "C:\\OS2\\NEW"}, {"C:\\", "..", "C:\\"},
  };
  for (const Case& c : cases) {
    char path[PATH_BUFFER_SIZE];
    std::strcpy(path, c.from);
    EXPECT_TRUE(open_directory(path, c.name));
    EXPECT_STREQ(path, c.to) << c.from << " + " << c.name;
  }
  char full[PATH_BUFFER_SIZE];
  std::string deep = "C:\\" + std::string(PATH_BUFFER_SIZE - 6, 'D');
  std::strcpy(full, deep.c_str());
  EXPECT_FALSE(open_directory(full, "MORE"));
  EXPECT_STREQ(full, deep.c_str());
}

TEST(FindPreviousInstallDir, TakesTheLastCompleteVxoptionLine) {
  struct Case {
    const char* log;
    const char* expected;
  } cases[] = {
      {"", "C:\\QRX"},
      {"<FileInst>,D:\\APPS\\QRX\\vxoption.exe\r\n<End>\r\n", "D:\\APPS\\QRX"},
      {"<FileInst>,D:\\ONE\\vxoption.exe\r\n<FileInst>,E:\\TWO\\vxoption.exe\r\n<End>\r\n", "E:\\TWO"},
      // The very last line without its end is still being written.
      {"<FileInst>,D:\\ONE\\vxoption.exe\r\n<FileInst>,E:\\TWO\\vxoption.exe", "D:\\ONE"},
      // No backslash after the comma: no directory; the default stays.
      {"<FileInst>,vxoption.exe\r\n<End>\r\n", "C:\\QRX"},
      {"<FileInst>vxoption.exe\r\n<End>\r\n", "C:\\QRX"},
      {"<FileInst>,D:\\APPS\\VXOPTION.EXE\r\n<End>\r\n", "C:\\QRX"},
      // A removal's section names the same path: the answer stays.
      {"[P]\r\n<Version>,7.0\r\n<Start>\r\n<FileInst>,D:\\APPS\\QRX\\vxoption.exe\r\n<End>\r\n"
       "[P]\r\n<Version>,7.0\r\n<Remove>\r\n<FileDel>,D:\\APPS\\QRX\\vxoption.exe\r\n<DirDel>,D:\\APPS\\QRX\r\n"
       "<End>\r\n",
       "D:\\APPS\\QRX"},
  };
  for (const Case& c : cases) {
    TestMachine machine('D');
    InstallerState state;
    reset_destination_browser();
    boot_drive_letter[0] = 'D';
    install_log_path[0] = 'D';
    if (*c.log) machine.write("D:\\OS2\\INSTALL\\KXINST.LOG", c.log);
    std::string expected = c.expected;
    if (expected == "C:\\QRX") expected[0] = 'D';  // the default is on the boot drive
    EXPECT_STREQ(find_previous_install_dir(), expected.c_str()) << c.log;
  }
}

TEST(FindPreviousInstallDir, EachVisitStartsFromTheDefault) {
  // A directory offered on one visit is not kept for the next: without the
  // log line the next visit offers the default on the boot drive, not the
  // earlier directory with the boot drive's letter put in front.
  TestMachine machine('D');
  InstallerState state;
  reset_destination_browser();
  boot_drive_letter[0] = 'D';
  install_log_path[0] = 'D';
  machine.write("D:\\OS2\\INSTALL\\KXINST.LOG", "<FileInst>,C:\\APPS\\vxoption.exe\r\n<End>\r\n");
  EXPECT_STREQ(find_previous_install_dir(), "C:\\APPS");
  machine.write("D:\\OS2\\INSTALL\\KXINST.LOG", "");
  EXPECT_STREQ(find_previous_install_dir(), "D:\\QRX");
}

TEST(FindPreviousInstallDir, KeepsTheDefaultForADirectoryTooLongToOffer) {
  TestMachine machine;
  InstallerState state;
  reset_destination_browser();
  const std::string directory = "C:\\" + std::string(PATH_BUFFER_SIZE, 'L');
  machine.write("C:\\OS2\\INSTALL\\KXINST.LOG", "<FileInst>," + directory + "\\vxoption.exe\r\n<End>\r\n");
  EXPECT_STREQ(find_previous_install_dir(), "C:\\QRX");
}

TEST(Artwork, PicturesAreEightBitOs2BitmapsOfTheHeaderSize) {
  auto u16 = [](const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; };
  auto u32 = [&](const std::vector<uint8_t>& b, size_t at) { return u16(b, at) | u16(b, at + 2) << 16; };
  for (int variant = 0; variant < 8; ++variant) {
    const std::vector<uint8_t> file = draw_side_picture(variant, 100, 275);
    ASSERT_GT(file.size(), 14u + 64u + 1024u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(u32(file, 2), file.size());
    EXPECT_EQ(u32(file, 14), 64);   // BITMAPINFOHEADER2
    EXPECT_EQ(u32(file, 18), 100);  // width
    EXPECT_EQ(u32(file, 22), 275);  // height
    EXPECT_EQ(u16(file, 28), 8);    // bits per pixel
    EXPECT_EQ(u32(file, 10) + 100 * 275, file.size());
  }
  EXPECT_NE(draw_side_picture(0, 100, 275), draw_side_picture(7, 100, 275));
  for (PointerPicture picture : {PointerPicture::WindowIcon, PointerPicture::Drive, PointerPicture::Folder}) {
    const std::vector<uint8_t> file = draw_pointer(picture);
    const size_t bits = u32(file, 10);
    // The bottom-left pixel (first stored row) carries the transparent colour.
    const uint8_t corner = file[bits];
    EXPECT_EQ(u32(file, 14 + 64 + corner * 4) & 0xFFFFFF, 0xFF00FFu);
  }
}
