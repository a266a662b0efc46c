// The extraction driver and the destination output, in process: archives made
// with the archive writer (and the real sample archives when present) are
// extracted into a throw-away machine.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ace_writer.h"
#include "archive_check.h"
#include "archive_view.h"
#include "destination_output.h"
#include "extraction_driver.h"
#include "info_sink.h"
#include "installer_state.h"
#include "log_line.h"
#include "os2.h"
#include "state.h"
#include "test_files.h"
#include "test_machine.h"

namespace fs = std::filesystem;

namespace {
// The install log path on the machine. SetUp writes it empty before every test, and open_log
// appends to it.
const char LOG[] = "C:\\OS2\\INSTALL\\KXINST.LOG";
// 2001-02-03 04:05:06 as DOS date and time.
constexpr uint32_t MEMBER_TIME = (21u << 25 | 2u << 21 | 3u << 16) | (4u << 11 | 5u << 5 | 3u);


// Deterministic test data: byte i is (i * seed + i / 7) % 251. For seed 7, byte 8 is (56 + 1) %
// 251 = 57, so different seeds give different contents for the same size.
std::string pattern_bytes(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * seed + i / 7) % 251);
  return bytes;
}

class ExtractionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine.write(LOG, "");
    std::strcpy(install_base_path, "C:\\");
    std::strcpy(user_path, "C:\\QRX");
    DosSetDefaultDisk(3);
    DosSetCurrentDir("C:\\");
  }
  void TearDown() override {
    // Closes the archive opened by use_file and clears installer_file, so no later test sees this
    // one's handle.
    if (archive) std::fclose(archive);
    installer_file = nullptr;
  }

  // Writes the archive and makes it the current package.
  void use(AceWriter& writer) {
    // The archive is written on the host side, below the machine's root with a '/', unlike the
    // OS/2 paths used elsewhere.
    const std::string path = machine.root() + "/package.ace";
    ASSERT_EQ(writer.write(path), 0) << writer.error();
    use_file(path);
  }
  void use_file(const std::string& path) {
    // A package used earlier in the same test is closed before the next one is opened. The whole
    // file, from offset 0 to its size, becomes the archive view.
    if (archive) std::fclose(archive);
    archive = std::fopen(path.c_str(), "rb");
    ASSERT_NE(archive, nullptr);
    archive_view_use_file(archive, 0, static_cast<uint32_t>(fs::file_size(path)));
  }
  // Tests that check log lines call this before extract(), so that extraction has a handle to
  // write <NewDir> and <FileInst> lines to.
  void open_log() { install_log_file = os2_fopen(LOG, "ab"); }
  std::string log() {
    // Flushing the open handle first makes every line written so far visible to the read through
    // the machine.
    if (install_log_file) std::fflush(install_log_file);
    return machine.read(LOG);
  }
  void extract(const char* only_name = nullptr) {
    // reset_extractor runs before every extraction, so one test can extract several times. A name,
    // when given, selects the single member to extract.
    reset_extractor();
    extract_package(only_name, EXTRACT_MODE_EXTRACT);
  }
  // The member's time stamp on disk, as DOS date (high) and time (low).
  uint32_t stamp(const char* os2_path) {
    FILESTATUS3 status = {};
    EXPECT_EQ(DosQueryPathInfo(os2_path, FIL_STANDARD, &status, sizeof status), 0u) << os2_path;
    USHORT date, time;
    // FDATE and FTIME are two bytes each. They are copied into USHORTs and packed the way
    // MEMBER_TIME is, with the date in the high 16 bits and the time in the low 16.
    std::memcpy(&date, &status.fdateLastWrite, 2);
    std::memcpy(&time, &status.ftimeLastWrite, 2);
    return static_cast<uint32_t>(date) << 16 | time;
  }

  TestMachine machine;
  InstallerState state;
  FILE* archive = nullptr;
};

TEST_F(ExtractionTest, MembersLandWithTimeStampsAndLogLines) {
  // A solid archive of five members: one directory, files of 7, 300000 and 1000 bytes, and an
  // empty file. files_done counts all five. USERDIR maps to C:\QRX, while OS2 stays below the base
  // C:\.
  AceWriter writer({.solid = true});
  const std::string big = pattern_bytes(300000, 7);
  writer.add_directory("USERDIR", MEMBER_TIME);
  writer.add_bytes("USERDIR\\disk\\setup.cmd", "/* */\r\n", 7, MEMBER_TIME);
  writer.add_bytes("USERDIR\\big.bin", big.data(), big.size(), MEMBER_TIME);
  writer.add_bytes("OS2\\QRXHELP.SYS", big.data(), 1000, MEMBER_TIME);
  writer.add_bytes("USERDIR\\empty.txt", "", 0, MEMBER_TIME);
  use(writer);
  open_log();
  extract();

  EXPECT_TRUE(shown_boxes.empty()) << shown_boxes.front();
  EXPECT_EQ(extract_error, 0);
  EXPECT_TRUE(machine.read("C:\\QRX\\big.bin") == big);
  EXPECT_EQ(machine.read("C:\\QRX\\disk\\setup.cmd"), "/* */\r\n");
  EXPECT_TRUE(machine.read("C:\\OS2\\QRXHELP.SYS") == big.substr(0, 1000));
  EXPECT_TRUE(machine.exists("C:\\QRX\\empty.txt"));
  // The empty file is only checked to exist. The three files with contents must carry the member
  // time exactly.
  for (const char* path : {"C:\\QRX\\big.bin", "C:\\QRX\\disk\\setup.cmd", "C:\\OS2\\QRXHELP.SYS"})
    EXPECT_EQ(stamp(path), MEMBER_TIME) << path;
  EXPECT_EQ(archive_view.files_done, 5u);
  // The directory member logs C:\QRX. C:\QRX\disk is logged when it is made as the parent of
  // setup.cmd, and each file follows in archive order.
  EXPECT_EQ(log(),
            "<NewDir>,C:\\QRX\r\n"
            "<NewDir>,C:\\QRX\\disk\r\n"
            "<FileInst>,C:\\QRX\\disk\\setup.cmd\r\n"
            "<FileInst>,C:\\QRX\\big.bin\r\n"
            "<FileInst>,C:\\OS2\\QRXHELP.SYS\r\n"
            "<FileInst>,C:\\QRX\\empty.txt\r\n");
}

TEST_F(ExtractionTest, RelativeNamesAreLoggedBelowTheBase) {
  AceWriter writer;
  writer.add_bytes("OS2\\DLL\\a.dll", "a", 1, MEMBER_TIME);
  writer.add_directory("OS2\\DLL", MEMBER_TIME);  // exists by now: logged again
  use(writer);
  std::strcpy(install_base_path, "C:\\APPS");
  // Writing keep gives C:\APPS, which is then made current. Relative members land below that base,
  // and the log carries their full paths.
  machine.write("C:\\APPS\\keep", "");
  DosSetCurrentDir("C:\\APPS");
  open_log();
  extract();
  EXPECT_EQ(machine.read("C:\\APPS\\OS2\\DLL\\a.dll"), "a");
  EXPECT_EQ(log(),
            "<NewDir>,C:\\APPS\\OS2\r\n"
            "<NewDir>,C:\\APPS\\OS2\\DLL\r\n"
            "<FileInst>,C:\\APPS\\OS2\\DLL\\a.dll\r\n"
            "<NewDir>,C:\\APPS\\OS2\\DLL\r\n");
}

TEST_F(ExtractionTest, RealSampleArchives) {
  // The sample archives sit beside the source tree. When they are missing, the test is skipped
  // rather than failed.
  const fs::path samples = fs::path(KX_SOURCE_DIR) / ".." / "shared" / "ace-samples";
  if (!fs::exists(samples / "method1.ace")) GTEST_SKIP() << "no sample archives at " << samples;
  open_log();
  for (const char* name : {"method1.ace", "method1-solid.ace"}) {
    SCOPED_TRACE(name);
    // The solid sample, whose name holds a '-', goes to C:\SOLID and the plain one to C:\PLAIN.
    // That keeps the two extractions apart in the one shared log.
    const std::string base = std::string("C:\\") + (std::strchr(name, '-') ? "SOLID" : "PLAIN");
    machine.write(base + "\\keep", "");
    std::strcpy(install_base_path, base.c_str());
    DosSetCurrentDir(base.c_str());
    use_file((samples / name).string());
    extract();
    EXPECT_TRUE(shown_boxes.empty()) << shown_boxes.front();
    for (const char* member : {"exe\\test.exe", "jpg\\test.jpg", "Tect.txt.txt"}) {
      std::string expected = member;
      // The expected copies are host files with '/' separators, so the member name is converted
      // before they are read.
      std::replace(expected.begin(), expected.end(), '\\', '/');
      EXPECT_TRUE(machine.read(base + "\\" + member) == read_file((samples / "expected" / expected).string())) << member;
    }
    EXPECT_EQ(archive_view.files_done, 5u);
  }
  const std::string text = log();
  for (const char* line : {"<NewDir>,C:\\PLAIN\\exe\r\n", "<FileInst>,C:\\PLAIN\\exe\\test.exe\r\n",
                           "<FileInst>,C:\\PLAIN\\Tect.txt.txt\r\n", "<NewDir>,C:\\SOLID\\jpg\r\n",
                           "<FileInst>,C:\\SOLID\\jpg\\test.jpg\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(ExtractionTest, SingleMemberByNameWithoutRegardToCase) {
  AceWriter writer;
  writer.add_bytes("driver.tab", "tab", 3, MEMBER_TIME);
  writer.add_bytes("license.txt", "licence", 7, MEMBER_TIME);
  writer.add_bytes("readme.txt", "readme", 6, MEMBER_TIME);
  use(writer);
  open_log();
  // With single_extract_busy set and a name given, only the member whose name matches regardless
  // of case is written. Here LICENSE.TXT picks license.txt.
  single_extract_busy = 1;
  extract("LICENSE.TXT");
  EXPECT_EQ(machine.read("C:\\license.txt"), "licence");
  EXPECT_FALSE(machine.exists("C:\\driver.tab"));
  EXPECT_FALSE(machine.exists("C:\\readme.txt"));
  EXPECT_EQ(log(), "");  // no "<FileInst>" while a single file is extracted

  // A name that matches nothing writes no file and shows no box. The walk still passes all three
  // members, so the count rises from 3 to 6.
  extract("nosuch.txt");
  EXPECT_TRUE(shown_boxes.empty());
  EXPECT_EQ(archive_view.files_done, 6u);  // every member counted both times
}

TEST_F(ExtractionTest, DamagedDataGivesCrcErrorAndStops) {
  // Stored rather than compressed, so the member's bytes appear literally in the file and one byte
  // can be changed in place.
  AceWriter writer({.store = true});
  writer.add_bytes("first.txt", "first", 5, MEMBER_TIME);
  writer.add_bytes("second.txt", "second", 6, MEMBER_TIME);
  const std::string path = machine.root() + "/package.ace";
  ASSERT_EQ(writer.write(path), 0);
  std::string bytes = read_file(path);
  // The search starts past the nine characters of first.txt. It therefore lands on the data
  // "first" and not on the member's name in its header.
  const size_t at = bytes.find("first", bytes.find("first.txt") + 9);
  ASSERT_NE(at, std::string::npos);
  bytes[at] = 'F';
  write_file(path, bytes);
  use_file(path);
  extract();
  ASSERT_EQ(shown_boxes.size(), 1u);
  EXPECT_EQ(shown_boxes[0], "error: CRC check error!");
  EXPECT_EQ(machine.read("C:\\first.txt"), "First");  // kept, as written
  EXPECT_FALSE(machine.exists("C:\\second.txt"));
  // The CRC box aborts the whole install and records the failure as the error kind.
  EXPECT_EQ(install_state, INSTALL_ABORTED);
  EXPECT_EQ(failure_kind, FAILURE_ERROR);
}

TEST_F(ExtractionTest, WriteFailureRemovesThePartialFile) {
  AceWriter writer;
  const std::string big = pattern_bytes(200000, 3);
  writer.add_bytes("big.bin", big.data(), big.size(), MEMBER_TIME);
  writer.add_bytes("after.txt", "after", 5, MEMBER_TIME);
  use(writer);
  open_log();
  // RLIMIT_FSIZE is lowered to 65536 bytes, below the 200000-byte member. It is restored straight
  // after the extraction, so the reads that follow are not limited.
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limited = saved;
  limited.rlim_cur = 65536;
  setrlimit(RLIMIT_FSIZE, &limited);
  extract();
  setrlimit(RLIMIT_FSIZE, &saved);
  ASSERT_EQ(shown_boxes.size(), 1u);  // no false "CRC check error!" after it
  EXPECT_EQ(shown_boxes[0], "error: \nWrite error\n");
  EXPECT_EQ(extract_error, EXTRACT_WRITE_ERROR);
  // The partly written big.bin is removed, and after.txt is never reached.
  EXPECT_FALSE(machine.exists("C:\\big.bin"));
  EXPECT_FALSE(machine.exists("C:\\after.txt"));
}

TEST_F(ExtractionTest, ParentBlockedByAFile) {
  AceWriter writer({.solid = true});
  writer.add_bytes("BLOCK\\SUB\\a.txt", "a", 1, MEMBER_TIME);
  writer.add_bytes("b.txt", "b", 1, MEMBER_TIME);
  use(writer);
  // A file named BLOCK stands where the member's parent folder must go, so BLOCK\SUB cannot be
  // created.
  machine.write("C:\\BLOCK", "a file, not a folder");
  open_log();
  extract();
  ASSERT_EQ(shown_boxes.size(), 1u);
  EXPECT_EQ(shown_boxes[0], "error: Error while creating directory \"BLOCK\\SUB\".");
  EXPECT_EQ(extract_error, EXTRACT_WRITE_ERROR);
  // The error stops the solid walk before b.txt, and no <NewDir> or <FileInst> line is written for
  // the failed member.
  EXPECT_FALSE(machine.exists("C:\\b.txt"));
  EXPECT_EQ(log(), "");
}

TEST_F(ExtractionTest, ExistingFilesAreReplacedEvenWhenReadOnly) {
  AceWriter writer;
  writer.add_bytes("OS2\\old.sys", "new contents", 12, MEMBER_TIME);
  use(writer);
  machine.write("C:\\OS2\\old.sys", "old");
  // Older than the member, and read-only.
  FILESTATUS3 status = {};
  ASSERT_EQ(DosQueryPathInfo("C:\\OS2\\old.sys", FIL_STANDARD, &status, sizeof status), 0u);
  // A DOS date of 2000-01-01: year offset 20 from 1980 in bit 9 and up, month 1, day 1. That is
  // older than the member's 2001-02-03, so no newer-file question arises.
  const USHORT old_date = (20u << 9 | 1u << 5 | 1u);
  std::memcpy(&status.fdateLastWrite, &old_date, 2);
  status.attrFile = FILE_READONLY;
  ASSERT_EQ(DosSetPathInfo("C:\\OS2\\old.sys", FIL_STANDARD, &status, sizeof status, 0), 0u);
  extract();
  EXPECT_TRUE(shown_boxes.empty()) << shown_boxes.front();
  EXPECT_EQ(machine.read("C:\\OS2\\old.sys"), "new contents");
}

TEST_F(ExtractionTest, DirectoryMemberWhereAFileStands) {
  AceWriter writer;
  writer.add_directory("THING", MEMBER_TIME);
  writer.add_bytes("next.txt", "n", 1, MEMBER_TIME);
  use(writer);
  // A file named THING stands where the directory member needs a folder.
  machine.write("C:\\THING", "file");
  extract();
  ASSERT_EQ(shown_boxes.size(), 1u);
  EXPECT_EQ(shown_boxes[0], "error: Could not create directory THING.");
  EXPECT_FALSE(machine.exists("C:\\next.txt"));  // the abort stops the walk
}

TEST_F(ExtractionTest, InvalidArchiveNamesTheInstaller) {
  const std::string path = machine.root() + "/junk.ace";
  // 5000 bytes of 'j' carry no archive header. The box names the installer, not the package file.
  write_file(path, std::string(5000, 'j'));
  use_file(path);
  extract();
  ASSERT_EQ(shown_boxes.size(), 1u);
  EXPECT_EQ(shown_boxes[0], "error: \nInvalid archive file: installer\n");
  EXPECT_EQ(install_state, INSTALL_ABORTED);
}

TEST_F(ExtractionTest, AbortedStateStopsBeforeTheFirstMember) {
  AceWriter writer;
  writer.add_bytes("a.txt", "a", 1, MEMBER_TIME);
  use(writer);
  // Set before extract(), the aborted state stops the walk before any member is counted.
  install_state = INSTALL_ABORTED;
  extract();
  EXPECT_FALSE(machine.exists("C:\\a.txt"));
  EXPECT_EQ(archive_view.files_done, 0u);
}

TEST_F(ExtractionTest, OverlongNamesAreRefused) {
  AceWriter writer;
  writer.add_bytes("USERDIR\\" + std::string(200, 'n'), "x", 1, MEMBER_TIME);
  use(writer);
  // The user path is 393 characters. Together with the 200-character member name after USERDIR,
  // the result is far past the name limit. rfind at position 0 only tests the box's prefix,
  // because the rest holds the long name.
  std::strcpy(user_path, ("C:\\" + std::string(390, 'p')).c_str());
  extract();
  ASSERT_EQ(shown_boxes.size(), 1u);
  EXPECT_EQ(shown_boxes[0].rfind("error: \nFile name too long: USERDIR\\nnn", 0), 0u) << shown_boxes[0];
}

TEST_F(ExtractionTest, InterruptSignalBreaksTheExtraction) {
  AceWriter writer;
  const std::string big = pattern_bytes(100000, 5);
  writer.add_bytes("big.bin", big.data(), big.size(), MEMBER_TIME);
  writer.add_bytes("after.txt", "after", 5, MEMBER_TIME);
  use(writer);
  // The interrupt arrives while the first member is being written.
  set_info_sink([](const char* format, va_list) {
    if (std::strcmp(format, "\n Extracting") == 0) std::raise(SIGINT);
  });
  extract();
  // The sink is reset before the assertions, so the tests that follow get the normal output.
  set_info_sink(nullptr);
  ASSERT_EQ(shown_boxes.size(), 1u);
  EXPECT_EQ(shown_boxes[0], "error: \nUser break\n");
  EXPECT_EQ(extract_error, EXTRACT_USER_BREAK);
  EXPECT_FALSE(machine.exists("C:\\big.bin"));
  EXPECT_FALSE(machine.exists("C:\\after.txt"));
}

// Offsets of the blocks of an archive, read straight from its bytes: each
// block is a CRC, a 16-bit size and that many bytes, then its data area.
std::vector<size_t> block_offsets(const std::string& bytes) {
  // Little-endian 16-bit value from the two bytes at the given offset.
  auto u16 = [&](size_t at) { return static_cast<size_t>(static_cast<uint8_t>(bytes[at])) |
                                     static_cast<size_t>(static_cast<uint8_t>(bytes[at + 1])) << 8; };
  std::vector<size_t> offsets;
  for (size_t at = 0; at + 4 <= bytes.size();) {
    offsets.push_back(at);
    const size_t size = u16(at + 2);
    size_t data = 0;
    // When the low bit of the flags word at offset 5 is set, a 32-bit data size follows at offsets
    // 7 to 10. For example, a member header of size 40 with 3000 data bytes moves the next block 4
    // + 40 + 3000 = 3044 bytes on.
    if (u16(at + 5) & 1) data = u16(at + 7) | u16(at + 9) << 16;
    at += 4 + size + data;
  }
  return offsets;
}

// The check before anything is installed: members counted and blocks laid
// end to end to the marker's size, every header verified.
TEST_F(ExtractionTest, ArchiveIsCheckedAgainstItsMarker) {
  // Both a plain and a solid archive of four 3000-byte members are checked against the same table
  // of cases.
  for (bool solid : {false, true}) {
    AceWriter writer({.solid = solid});
    for (int i = 0; i < 4; ++i) {
      const std::string data = pattern_bytes(3000, static_cast<unsigned>(i + 2));
      writer.add_bytes("m" + std::to_string(i) + ".bin", data.data(), data.size(), MEMBER_TIME);
    }
    const std::string path = machine.root() + "/package.ace";
    ASSERT_EQ(writer.write(path), 0) << writer.error();
    const std::string whole = read_file(path);
    const std::vector<size_t> blocks = block_offsets(whole);
    ASSERT_EQ(blocks.size(), 5u);  // main header and four members
    std::string flipped = whole;
    flipped[blocks[2] + 35] ^= 0x01;  // a bit of the second member's name

    struct Case {
      const char* label;
      std::string bytes;
      uint32_t size;  // as the marker says
      uint32_t count;
      int whole;
    };
    const uint32_t size = static_cast<uint32_t>(whole.size());
    // Only the archive as built, with its true size and a count of 4, gives 1. Cutting at
    // blocks[2] leaves the main header and one member, so even a marker giving the cut size fails
    // the count of 4. One extra byte after the last member fails even when the size is raised to
    // match.
    const Case cases[] = {
        {"as built", whole, size, 4, 1},
        {"count one higher", whole, size, 5, 0},
        {"count one lower", whole, size, 3, 0},
        {"cut at a member boundary", whole.substr(0, blocks[2]), size, 4, 0},
        {"cut inside a member's data", whole.substr(0, blocks[3] - 10), size, 4, 0},
        {"cut, marker of the cut size", whole.substr(0, blocks[2]), static_cast<uint32_t>(blocks[2]), 4, 0},
        {"a header bit flipped", flipped, size, 4, 0},
        {"a byte behind the last member", whole + "x", size + 1, 4, 0},
    };
    for (const Case& c : cases) {
      write_file(path, c.bytes);
      use_file(path);
      // The marker size is set directly after use_file, so a case can give a size that differs
      // from the file's length.
      archive_view.archive_size = c.size;
      EXPECT_EQ(archive_matches_marker(c.count), c.whole) << c.label << (solid ? ", solid" : "");
    }
  }
}

// A file the log could not name would be out of the removal's reach: it is
// not created, and the error box says why.
TEST_F(ExtractionTest, FileIsNotCreatedWhenItsLogLineCannotBeWritten) {
  // Every write to /dev/full fails with ENOSPC, so the log line for a.txt cannot be written.
  FILE* full = std::fopen("/dev/full", "wb");
  if (!full) GTEST_SKIP() << "/dev/full is not available here";
  AceWriter writer;
  writer.add_bytes("a.txt", "a", 1, MEMBER_TIME);
  use(writer);
  use_as_install_log(full);
  extract();
  // The global is cleared before the handle is closed, so nothing later writes through the closed
  // FILE.
  install_log_file = nullptr;
  std::fclose(full);
  EXPECT_FALSE(machine.exists("C:\\a.txt"));
  ASSERT_EQ(shown_boxes.size(), 1u);
  EXPECT_EQ(shown_boxes[0], std::string("error: Log file \"C:\\OS2\\INSTALL\\KXINST.LOG\" write failed (") +
                                std::strerror(ENOSPC) + ")! Installation aborted!");
  EXPECT_EQ(install_state, INSTALL_ABORTED);
}
}  // namespace
