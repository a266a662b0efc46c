// Path translation, letter case, drives and the current directory per drive.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "cp_test.h"

class Paths : public CpTest {
 protected:
  // The host path of an OS/2 path; empty (with a failure) when there is none.
  static std::string host_of(const char* path) {
    std::string host;
    const APIRET rc = os2_host_path(path, host);
    EXPECT_EQ(rc, NO_ERROR) << path;
    // EXPECT_EQ records the failure but returns, so the empty string also makes the caller's
    // comparison fail.
    return rc == NO_ERROR ? host : "";
  }
  // The current directory of drive `disk` (0 the current drive).
  static std::string current_dir(ULONG disk) {
    BYTE buf[CCHMAXPATH];
    ULONG cb = sizeof buf;
    // Drives count from 1 for A:, so 3 is C:; the answer is the folder below the root, with no
    // drive and no leading backslash, and "" at the root.
    const APIRET rc = DosQueryCurrentDir(disk, buf, &cb);
    EXPECT_EQ(rc, NO_ERROR) << "disk " << disk;
    return rc == NO_ERROR ? reinterpret_cast<char*>(buf) : "";
  }
};

TEST_F(Paths, ExistingComponentsMatchWithoutCaseNewOnesKeepTheirs) {
  write_file(c_ + "/Program Files/ReadMe.TXT", "x");
  // Existing components match whatever case is typed and come back as on disk; missing ones keep
  // the typed case, and forward slashes count as separators.
  EXPECT_EQ(host_of("c:\\PROGRAM FILES\\readme.txt"), c_ + "/Program Files/ReadMe.TXT");
  EXPECT_EQ(host_of("C:/program files/NewDir/New.Txt"), c_ + "/Program Files/NewDir/New.Txt");
  // The new folder goes below the case-folded existing parent but keeps its own typed case.
  ASSERT_EQ(DosCreateDir("C:\\PROGRAM FILES\\MixedCase", nullptr), NO_ERROR);
  EXPECT_TRUE(host_exists(c_ + "/Program Files/MixedCase"));
}

TEST_F(Paths, DotDotAtTheRootStaysAtTheRoot) {
  write_file(c_ + "/a/f", "x");
  std::string full;
  // Each '..' at the root is dropped rather than failing, and '.' is skipped.
  EXPECT_EQ(host_of("C:\\..\\..\\a\\.\\f"), c_ + "/a/f");
  ASSERT_EQ(os2_full_path("C:\\a\\..\\..\\b\\", full), NO_ERROR);
  EXPECT_EQ(full, "C:\\b");
}

TEST_F(Paths, BadNamesGetOs2Errors) {
  std::string host;
  const struct {
    const char* path;
    int rc;
  } cases[] = {
      {"Q:\\x", ERROR_INVALID_DRIVE},  {"1:\\x", ERROR_INVALID_DRIVE},
      {"", ERROR_PATH_NOT_FOUND},      {"C:\\a<b", ERROR_INVALID_NAME},
      {"C:\\a|b", ERROR_INVALID_NAME}, {"C:\\x\\*.txt", ERROR_INVALID_NAME},
      {"C:\\a:b", ERROR_INVALID_NAME}, {"\\\\server\\share", ERROR_BAD_NETPATH},
  };
  for (const auto& c : cases) EXPECT_EQ(os2_host_path(c.path, host), c.rc) << c.path;
  EXPECT_EQ(os2_host_path(nullptr, host), ERROR_INVALID_PARAMETER);
  // A single 300-character component is over the name limit.
  std::string long_name = "C:\\" + std::string(300, 'a');
  EXPECT_EQ(os2_host_path(long_name.c_str(), host), ERROR_FILENAME_EXCED_RANGE);
  // Thirty 10-character components, 302 characters in all: each name is short enough, but together
  // they are over the path limit.
  std::string long_path = "C:";
  for (int i = 0; i < 30; ++i) long_path += "\\directory";
  EXPECT_EQ(os2_host_path(long_path.c_str(), host), ERROR_FILENAME_EXCED_RANGE);
  // A very long string with no drive or separator is reported as too long, not as a bad name.
  std::string huge(100000, 'x');
  EXPECT_EQ(os2_host_path(huge.c_str(), host), ERROR_FILENAME_EXCED_RANGE);
  ULONG action;
  HFILE h;
  // DosOpen passes the unknown-drive error through unchanged.
  EXPECT_EQ(DosOpen("Q:\\x", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, nullptr),
            (APIRET)ERROR_INVALID_DRIVE);
}

TEST_F(Paths, DriveFolderMissingIsNotReady) {
  // E: is mapped to a folder that is never made; the reset follows the setenv so the new mapping
  // is in effect.
  setenv("OS2_DRIVE_E", (base_ + "/absent").c_str(), 1);
  os2_cp_reset();
  FSALLOCATE fs;
  // Drive 5 is E:; a mapped drive whose folder is missing reads as not ready, not as an invalid
  // drive.
  EXPECT_EQ(DosQueryFSInfo(5, FSIL_ALLOC, &fs, sizeof fs), (APIRET)ERROR_NOT_READY);
  std::string host;
  EXPECT_EQ(os2_host_path("E:\\x", host), ERROR_NOT_READY);
}

TEST_F(Paths, EachDriveKeepsItsOwnCurrentDirectory) {
  std::filesystem::create_directories(c_ + "/Work/Sub");
  std::filesystem::create_directories(d_ + "/Other");
  ASSERT_EQ(DosSetCurrentDir("c:\\work\\sub"), NO_ERROR);
  ASSERT_EQ(DosSetCurrentDir("D:\\OTHER"), NO_ERROR);  // sets D:'s, the current drive stays C:
  ULONG disk = 0, map = 0;
  ASSERT_EQ(DosQueryCurrentDisk(&disk, &map), NO_ERROR);
  // C: is drive 3, and the map has bits 2 and 3 set, one for each mapped drive, C: and D:.
  EXPECT_EQ(disk, 3u);
  EXPECT_EQ(map, (1u << 2) | (1u << 3));

  EXPECT_EQ(current_dir(0), "Work\\Sub");  // case as on disk
  EXPECT_EQ(current_dir(4), "Other");

  // A relative name uses the current drive's folder, while "D:file.txt" uses D:'s own remembered
  // folder though C: stays current.
  EXPECT_EQ(host_of("file.txt"), c_ + "/Work/Sub/file.txt");
  EXPECT_EQ(host_of("D:file.txt"), d_ + "/Other/file.txt");
  EXPECT_EQ(host_of("..\\x"), c_ + "/Work/x");
  // A leading backslash goes to the current drive's root.
  EXPECT_EQ(host_of("\\x"), c_ + "/x");

  // Drive 4 is D:; once it is current, its remembered folder serves relative names.
  ASSERT_EQ(DosSetDefaultDisk(4), NO_ERROR);
  EXPECT_EQ(host_of("file.txt"), d_ + "/Other/file.txt");
  // Going up from D:\Other reaches the root, which reads back as an empty string.
  ASSERT_EQ(DosSetCurrentDir(".."), NO_ERROR);
  EXPECT_EQ(current_dir(0), "");
}

TEST_F(Paths, CurrentDirectoryErrors) {
  write_file(c_ + "/plain", "x");
  EXPECT_EQ(DosSetCurrentDir("C:\\missing"), (APIRET)ERROR_PATH_NOT_FOUND);
  // A plain file is not a folder to change into.
  EXPECT_EQ(DosSetCurrentDir("C:\\plain"), (APIRET)ERROR_PATH_NOT_FOUND);
  // Drive numbers start at 1; 27 is past Z:, and 26, Z:, has no folder mapped here.
  EXPECT_EQ(DosSetDefaultDisk(0), (APIRET)ERROR_INVALID_DRIVE);
  EXPECT_EQ(DosSetDefaultDisk(27), (APIRET)ERROR_INVALID_DRIVE);
  EXPECT_EQ(DosSetDefaultDisk(26), (APIRET)ERROR_INVALID_DRIVE);
  std::filesystem::create_directories(c_ + "/abc");
  ASSERT_EQ(DosSetCurrentDir("C:\\abc"), NO_ERROR);
  BYTE small[3];
  ULONG cb = sizeof small;
  // The current folder "abc" needs 4 bytes with its terminator, so the 3-byte buffer overflows.
  EXPECT_EQ(DosQueryCurrentDir(0, small, &cb), (APIRET)ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(cb, 4u);  // the size needed, terminator included
  // Drive 9, I:, is not mapped.
  EXPECT_EQ(DosQueryCurrentDir(9, small, &cb), (APIRET)ERROR_INVALID_DRIVE);
}

TEST_F(Paths, DefaultDriveCIsCreatedBelowHome) {
  // With no C: setting, the reset falls back to .os2/C below base_/home, and the folder is made by
  // the time the first lookup returns.
  unsetenv("OS2_DRIVE_C");
  os2_cp_reset();
  std::string host;
  EXPECT_EQ(host_of("C:\\x"), base_ + "/home/.os2/C/x");
  EXPECT_TRUE(std::filesystem::is_directory(base_ + "/home/.os2/C"));
}

TEST_F(Paths, BootDriveIsTheFirstCurrentDrive) {
  // A lowercase letter with a colon is accepted, and D:, drive 4, is current after the reset.
  setenv("OS2_BOOT_DRIVE", "d:", 1);
  os2_cp_reset();
  ULONG disk = 0, map = 0;
  ASSERT_EQ(DosQueryCurrentDisk(&disk, &map), NO_ERROR);
  EXPECT_EQ(disk, 4u);
}

TEST_F(Paths, HostPathsMapBackToDrives) {
  std::filesystem::create_directories(d_ + "/Apps/QRX");
  std::string os2;
  ASSERT_EQ(os2_path_from_host((d_ + "/Apps/QRX").c_str(), os2), NO_ERROR);
  EXPECT_EQ(os2, "D:\\Apps\\QRX");
  ASSERT_EQ(os2_path_from_host(c_.c_str(), os2), NO_ERROR);
  EXPECT_EQ(os2, "C:\\");
  // /proc lies under no drive folder, so it has no OS/2 name.
  EXPECT_EQ(os2_path_from_host("/proc", os2), ERROR_PATH_NOT_FOUND);
}

// Folders read for a name in other letter case are remembered; whatever
// changes behind the layer's back must show in the very next lookup.
TEST_F(Paths, NamesChangedBehindTheLayersBackShowAtOnce) {
  namespace fs = std::filesystem;
  // keep makes Dir exist, so the first lookup has a real folder to read and remember.
  write_file(c_ + "/Dir/keep", "x");
  const std::string dir = c_ + "/Dir";
  EXPECT_EQ(host_of("C:\\dir\\readme.txt"), dir + "/readme.txt");  // missing: the folder is read
  // Each step changes the folder on the host, then checks one lookup; the steps run in order, each
  // starting from the state the one before left.
  struct Step {
    const char* change;
    std::function<void()> act;
    const char* os2;
    std::string host;
  } steps[] = {
      {"created", [&] { write_file(dir + "/README.TXT", "x"); }, "C:\\dir\\readme.txt", dir + "/README.TXT"},
      {"a later name in byte order", [&] { write_file(dir + "/ReadMe.txt", "x"); }, "C:\\dir\\readme.txt",
       dir + "/README.TXT"},
      {"removed", [&] { fs::remove(dir + "/README.TXT"); }, "C:\\dir\\readme.txt", dir + "/ReadMe.txt"},
      {"renamed away", [&] { fs::rename(dir + "/ReadMe.txt", dir + "/Other.TXT"); }, "C:\\dir\\readme.txt",
       dir + "/readme.txt"},
      {"renamed to", [] {}, "C:\\dir\\other.txt", dir + "/Other.TXT"},
      {"folder moved away and another made",
       [&] {
         // The remembered listing belongs to the folder now called Old; the new Dir must be read
         // afresh.
         fs::rename(dir, c_ + "/Old");
         write_file(dir + "/ReadMe.TXT", "x");
       },
       "C:\\dir\\readme.txt", dir + "/ReadMe.TXT"},
      {"folder removed and made again",
       [&] {
         // The folder is removed and made again under the same name, and the listing remembered
         // for the removed folder must not answer.
         fs::remove_all(dir);
         write_file(dir + "/README.txt", "x");
       },
       "C:\\dir\\readme.txt", dir + "/README.txt"},
  };
  // After "a later name in byte order", README.TXT still wins because 'E' (0x45) sorts below 'e'
  // (0x65); once it is removed, ReadMe.txt answers; once that is renamed, nothing matches and the
  // typed case is kept, while other.txt finds Other.TXT.
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(host_of(s.os2), s.host) << s.change;
  }
}

TEST_F(Paths, ManyRememberedFoldersAllSeeTheirChanges) {
  const int folders = 100;  // more than are remembered at once
  // First pass: each lookup misses, so each folder is read and remembered, and the oldest are
  // pushed out.
  for (int i = 0; i < folders; ++i) {
    const std::string os2 = "C:\\f" + std::to_string(i) + "\\new.txt";
    write_file(c_ + "/F" + std::to_string(i) + "/keep", "x");
    EXPECT_EQ(host_of(os2.c_str()), c_ + "/F" + std::to_string(i) + "/new.txt");
  }
  // Second pass adds NEW.TXT to every folder behind the layer's back; each lookup must find it,
  // whether its folder is still remembered or was pushed out.
  for (int i = 0; i < folders; ++i) write_file(c_ + "/F" + std::to_string(i) + "/NEW.TXT", "x");
  for (int i = 0; i < folders; ++i) {
    const std::string os2 = "C:\\f" + std::to_string(i) + "\\new.txt";
    EXPECT_EQ(host_of(os2.c_str()), c_ + "/F" + std::to_string(i) + "/NEW.TXT") << i;
  }
}

TEST_F(Paths, AForkedProcessAndItsParentBothSeeChanges) {
  write_file(c_ + "/Dir/keep", "x");
  EXPECT_EQ(host_of("C:\\dir\\a.txt"), c_ + "/Dir/a.txt");
  // After fork the child holds its own copy of the remembered folders; both processes must still
  // see changes made afterward.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string before, after;
    // This b.txt lookup misses and makes the child remember Dir before either file appears.
    os2_host_path("C:\\dir\\b.txt", before);
    write_file(c_ + "/Dir/A.TXT", "x");
    write_file(c_ + "/Dir/B.TXT", "x");
    os2_host_path("C:\\dir\\b.txt", after);
    // _exit ends the child without running the test framework's exit handlers, and its exit code
    // carries the verdict.
    _exit(before == c_ + "/Dir/b.txt" && after == c_ + "/Dir/B.TXT" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child saw a stale folder";
  // The parent remembered Dir before the fork; the files the child made must show here too.
  EXPECT_EQ(host_of("C:\\dir\\a.txt"), c_ + "/Dir/A.TXT");
  EXPECT_EQ(host_of("C:\\dir\\b.txt"), c_ + "/Dir/B.TXT");
}
