// DosOpen and handle calls, deletion, directories, moves, the run-time
// library helpers and read-only semantics (which hold for root as well).
#include <fcntl.h>

#include <cerrno>
#include <filesystem>
#include <thread>
#include <vector>

#include "cp_test.h"

namespace {
// Read access with no sharing restriction.
constexpr ULONG kReadShared = OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY;
// Read-write access that denies other openers write access.
constexpr ULONG kReadWrite = OPEN_SHARE_DENYWRITE | OPEN_ACCESS_READWRITE;
}  // namespace

class Files : public CpTest {};

TEST_F(Files, OpenFlagsDecideBetweenOpenCreateReplaceAndFail) {
  const struct {
    bool exists;
    ULONG flags;
    APIRET rc;
    ULONG action;
    const char* content_after;
  } cases[] = {
      {true, OPEN_ACTION_OPEN_IF_EXISTS, NO_ERROR, FILE_EXISTED, "old"},
      {true, OPEN_ACTION_REPLACE_IF_EXISTS, NO_ERROR, FILE_TRUNCATED, ""},
      {true, OPEN_ACTION_FAIL_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW, ERROR_OPEN_FAILED, 0, "old"},
      {false, OPEN_ACTION_OPEN_IF_EXISTS, ERROR_OPEN_FAILED, 0, nullptr},
      {false, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS, NO_ERROR, FILE_CREATED, ""},
      {false, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS, NO_ERROR, FILE_CREATED, ""},
  };
  // F.DAT and f.dat are different host files, so both are removed before each case.
  for (const auto& c : cases) {
    std::filesystem::remove(c_ + "/F.DAT");
    std::filesystem::remove(c_ + "/f.dat");
    if (c.exists) write_file(c_ + "/F.DAT", "old");
    // An existing file is stored as F.DAT and opened as "f.dat", so the lookup ignores case. A
    // file that did not exist is created under the name exactly as given, f.dat.
    std::string host = c_ + (c.exists ? "/F.DAT" : "/f.dat");  // a new name keeps its case
    HFILE h = 0;
    ULONG action = 0;
    APIRET rc = DosOpen("c:\\f.dat", &h, &action, 0, FILE_NORMAL, c.flags, kReadWrite, nullptr);
    EXPECT_EQ(rc, c.rc) << "flags " << c.flags << " exists " << c.exists;
    if (rc == NO_ERROR) {
      EXPECT_EQ(action, c.action);
      EXPECT_EQ(DosClose(h), NO_ERROR);
    }
    // A null content_after means the open must have left no file behind.
    if (c.content_after) EXPECT_EQ(read_file(host), c.content_after);
    else EXPECT_FALSE(host_exists(host));
  }
  // A new file keeps the case it was given.
  HFILE h;
  ULONG action;
  ASSERT_EQ(DosOpen("C:\\NewName.Txt", &h, &action, 0, 0, OPEN_ACTION_CREATE_IF_NEW, kReadWrite, nullptr),
            NO_ERROR);
  DosClose(h);
  EXPECT_TRUE(host_exists(c_ + "/NewName.Txt"));
}

TEST_F(Files, ReadWriteSeekRoundTrip) {
  HFILE h;
  ULONG action, n = 0, pos = 0;
  ASSERT_EQ(DosOpen("C:\\data.bin", &h, &action, 0, 0, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                    kReadWrite, nullptr),
            NO_ERROR);
  ASSERT_EQ(DosWrite(h, "0123456789", 10, &n), NO_ERROR);
  EXPECT_EQ(n, 10u);
  // Seeking to 3 and reading 4 bytes of "0123456789" gives "3456".
  ASSERT_EQ(DosSetFilePtr(h, 3, FILE_BEGIN, &pos), NO_ERROR);
  EXPECT_EQ(pos, 3u);
  char buf[8] = {};
  ASSERT_EQ(DosRead(h, buf, 4, &n), NO_ERROR);
  EXPECT_EQ(std::string(buf, n), "3456");
  // Seeking -2 from the end of a 10-byte file gives position 8.
  ASSERT_EQ(DosSetFilePtr(h, -2, FILE_END, &pos), NO_ERROR);
  EXPECT_EQ(pos, 8u);
  ASSERT_EQ(DosRead(h, buf, 8, &n), NO_ERROR);
  EXPECT_EQ(std::string(buf, n), "89");  // a short read at the end is no error
  // At end of file a read returns 0 bytes and still no error.
  ASSERT_EQ(DosRead(h, buf, 8, &n), NO_ERROR);
  EXPECT_EQ(n, 0u);
  // Position -1 from the beginning is refused, and 7 is not one of the seek origins.
  EXPECT_EQ(DosSetFilePtr(h, -1, FILE_BEGIN, &pos), (APIRET)ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(DosSetFilePtr(h, 0, 7, &pos), (APIRET)ERROR_INVALID_FUNCTION);
  FILESTATUS3 st;
  // The size is still 10, since reads and seeks do not change it.
  ASSERT_EQ(DosQueryFileInfo(h, FIL_STANDARD, &st, sizeof st), NO_ERROR);
  EXPECT_EQ(st.cbFile, 10u);
  // Shrinking to 4 bytes leaves "0123" on the host.
  ASSERT_EQ(DosSetFileSize(h, 4), NO_ERROR);
  ASSERT_EQ(DosClose(h), NO_ERROR);
  EXPECT_EQ(read_file(c_ + "/data.bin"), "0123");
}

TEST_F(Files, AccessModesAreEnforcedPerHandle) {
  write_file(c_ + "/r.txt", "abc");
  HFILE h;
  ULONG action, n;
  ASSERT_EQ(DosOpen("C:\\r.txt", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, kReadShared, nullptr), NO_ERROR);
  // The access mode given at open is checked on every call: a read-only handle cannot write, and a
  // write-only handle cannot read.
  EXPECT_EQ(DosWrite(h, "x", 1, &n), (APIRET)ERROR_ACCESS_DENIED);
  DosClose(h);
  ASSERT_EQ(DosOpen("C:\\r.txt", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_SHARE_DENYNONE | OPEN_ACCESS_WRITEONLY, nullptr),
            NO_ERROR);
  char c;
  EXPECT_EQ(DosRead(h, &c, 1, &n), (APIRET)ERROR_ACCESS_DENIED);
  DosClose(h);
}

TEST_F(Files, BadArgumentsAndHandlesGetErrorsNotCrashes) {
  HFILE h;
  ULONG action, n, pos;
  char buf[4];
  // The access value, the open-flag value and the null action pointer below are each refused
  // before any file is touched.
  EXPECT_EQ(DosOpen("C:\\x", &h, &action, 0, 0, OPEN_ACTION_CREATE_IF_NEW, 0x07, nullptr),
            (APIRET)ERROR_INVALID_ACCESS);
  EXPECT_EQ(DosOpen("C:\\x", &h, &action, 0, 0, OPEN_ACTION_CREATE_IF_NEW, OPEN_ACCESS_READWRITE, nullptr),
            (APIRET)ERROR_INVALID_PARAMETER);  // no sharing mode
  EXPECT_EQ(DosOpen("C:\\x", &h, &action, 0, 0, 0x33, kReadWrite, nullptr), (APIRET)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosOpen("C:\\x", &h, nullptr, 0, 0, OPEN_ACTION_CREATE_IF_NEW, kReadWrite, nullptr),
            (APIRET)ERROR_INVALID_PARAMETER);
  // A missing parent folder gives ERROR_PATH_NOT_FOUND, not ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(DosOpen("C:\\no\\x", &h, &action, 0, 0, OPEN_ACTION_CREATE_IF_NEW, kReadWrite, nullptr),
            (APIRET)ERROR_PATH_NOT_FOUND);
  std::filesystem::create_directories(c_ + "/dir");
  // A folder cannot be opened as a file.
  EXPECT_EQ(DosOpen("C:\\dir", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, kReadShared, nullptr),
            (APIRET)ERROR_ACCESS_DENIED);
  // Neither handle was ever issued; each handle call reports an error instead of acting on them.
  for (HFILE bad : {(HFILE)777, (HFILE)0xFFFFFFFF}) {
    EXPECT_EQ(DosRead(bad, buf, 1, &n), (APIRET)ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosWrite(bad, buf, 1, &n), (APIRET)ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosSetFilePtr(bad, 0, FILE_BEGIN, &pos), (APIRET)ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosClose(bad), (APIRET)ERROR_INVALID_HANDLE);
  }
  ASSERT_EQ(DosOpen("C:\\y", &h, &action, 0, 0, OPEN_ACTION_CREATE_IF_NEW, kReadWrite, nullptr), NO_ERROR);
  ASSERT_EQ(DosClose(h), NO_ERROR);
  EXPECT_EQ(DosClose(h), (APIRET)ERROR_INVALID_HANDLE);  // closed twice
}

TEST_F(Files, ReadOnlyFilesResistChangesUntilTheAttributeIsCleared) {
  write_file(c_ + "/ro.txt", "keep");
  write_file(c_ + "/other.txt", "other");
  FILESTATUS3 st;
  // The attributes are read first so that setting FILE_READONLY keeps the other FIL_STANDARD
  // fields as they were.
  ASSERT_EQ(DosQueryPathInfo("C:\\ro.txt", FIL_STANDARD, &st, sizeof st), NO_ERROR);
  st.attrFile = FILE_READONLY;
  ASSERT_EQ(DosSetPathInfo("C:\\ro.txt", FIL_STANDARD, &st, sizeof st, 0), NO_ERROR);

  HFILE h;
  ULONG action;
  // Opening for writing is refused, and so is replacing the file even when only read access is
  // asked for. The uppercase name shows the attribute is found through a case-insensitive lookup.
  EXPECT_EQ(DosOpen("C:\\RO.TXT", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, kReadWrite, nullptr),
            (APIRET)ERROR_ACCESS_DENIED);
  EXPECT_EQ(DosOpen("C:\\RO.TXT", &h, &action, 0, 0, OPEN_ACTION_REPLACE_IF_EXISTS, kReadShared, nullptr),
            (APIRET)ERROR_ACCESS_DENIED);
  EXPECT_EQ(DosDelete("C:\\ro.txt"), (APIRET)ERROR_ACCESS_DENIED);
  EXPECT_EQ(DosCopy("C:\\other.txt", "C:\\ro.txt", DCPY_EXISTING), (APIRET)ERROR_ACCESS_DENIED);
  // The run-time helpers honour the same attribute. Every writing mode fails, while the O_RDONLY
  // open succeeds.
  EXPECT_EQ(os2_fopen("C:\\ro.txt", "wb"), nullptr);
  EXPECT_EQ(os2_fopen("C:\\ro.txt", "r+b"), nullptr);
  EXPECT_EQ(os2_open("C:\\ro.txt", O_WRONLY | O_CREAT | O_TRUNC, 0700), -1);
  int fd = os2_open("C:\\ro.txt", O_RDONLY, 0);
  EXPECT_GE(fd, 0);
  if (fd >= 0) close(fd);
  EXPECT_EQ(os2_remove("C:\\ro.txt"), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(os2_rename("C:\\other.txt", "C:\\ro.txt"), -1);
  EXPECT_EQ(os2_access("C:\\ro.txt", W_OK), -1);
  EXPECT_EQ(os2_access("C:\\ro.txt", F_OK), 0);
  // After all the refused attempts, the content is unchanged.
  EXPECT_EQ(read_file(c_ + "/ro.txt"), "keep");
  // Read-only access still opens the file.
  ASSERT_EQ(DosOpen("C:\\RO.TXT", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, kReadShared, nullptr), NO_ERROR);
  DosClose(h);

  // Clearing the attribute is all that is needed for the delete to succeed.
  st.attrFile = FILE_NORMAL;
  ASSERT_EQ(DosSetPathInfo("C:\\ro.txt", FIL_STANDARD, &st, sizeof st, 0), NO_ERROR);
  EXPECT_EQ(DosDelete("C:\\ro.txt"), NO_ERROR);
}

TEST_F(Files, CreatedReadOnlyFileIsWritableThroughItsHandle) {
  HFILE h;
  ULONG action, n;
  // FILE_READONLY given at creation does not stop writes through the creating handle. It takes
  // effect afterwards, as the refused delete shows.
  ASSERT_EQ(DosOpen("C:\\new.ro", &h, &action, 0, FILE_READONLY, OPEN_ACTION_CREATE_IF_NEW, kReadWrite, nullptr),
            NO_ERROR);
  EXPECT_EQ(DosWrite(h, "abc", 3, &n), NO_ERROR);
  DosClose(h);
  EXPECT_EQ(read_file(c_ + "/new.ro"), "abc");
  EXPECT_EQ(DosDelete("C:\\new.ro"), (APIRET)ERROR_ACCESS_DENIED);
}

TEST_F(Files, DeleteAndDirectories) {
  // The folder is stored as "Dir", while every call below names it as "dir" or "DIR".
  write_file(c_ + "/Dir/file", "x");
  EXPECT_EQ(DosDelete("C:\\dir\\missing"), (APIRET)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DosDelete("C:\\nodir\\missing"), (APIRET)ERROR_PATH_NOT_FOUND);
  // A folder cannot be removed with DosDelete, cannot be created where a folder or file already
  // exists, and cannot be created under a missing parent.
  EXPECT_EQ(DosDelete("C:\\dir"), (APIRET)ERROR_ACCESS_DENIED);
  EXPECT_EQ(DosCreateDir("C:\\DIR", nullptr), (APIRET)ERROR_ACCESS_DENIED);  // exists already
  EXPECT_EQ(DosCreateDir("C:\\dir\\file", nullptr), (APIRET)ERROR_ACCESS_DENIED);
  EXPECT_EQ(DosCreateDir("C:\\a\\b", nullptr), (APIRET)ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(DosDeleteDir("C:\\dir"), (APIRET)ERROR_ACCESS_DENIED);  // not empty
  ASSERT_EQ(DosCreateDir("C:\\dir\\Sub", nullptr), NO_ERROR);
  ASSERT_EQ(DosSetCurrentDir("C:\\dir\\sub"), NO_ERROR);
  // The current directory cannot be removed. Setting "\" moves to the root of the current drive
  // and frees it.
  EXPECT_EQ(DosDeleteDir("C:\\dir\\sub"), (APIRET)ERROR_CURRENT_DIRECTORY);
  ASSERT_EQ(DosSetCurrentDir("\\"), NO_ERROR);
  EXPECT_EQ(DosDeleteDir("C:\\dir\\sub"), NO_ERROR);
  EXPECT_EQ(DosDelete("C:\\dir\\FILE"), NO_ERROR);
  EXPECT_FALSE(host_exists(c_ + "/Dir/file"));
}

TEST_F(Files, MoveRenamesWithinADrive) {
  write_file(c_ + "/a.txt", "a");
  write_file(c_ + "/b.txt", "b");
  EXPECT_EQ(DosMove("C:\\a.txt", "C:\\b.txt"), (APIRET)ERROR_ACCESS_DENIED);
  EXPECT_EQ(DosMove("C:\\a.txt", "D:\\a.txt"), (APIRET)ERROR_NOT_SAME_DEVICE);
  EXPECT_EQ(DosMove("C:\\zz.txt", "C:\\c.txt"), (APIRET)ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(DosMove("C:\\A.TXT", "C:\\A.TXT"), NO_ERROR);  // case only: renamed in place
  EXPECT_TRUE(host_exists(c_ + "/A.TXT"));
  EXPECT_FALSE(host_exists(c_ + "/a.txt"));
  // The file is now A.TXT on the host, but the lowercase source name still finds it.
  ASSERT_EQ(DosMove("C:\\a.txt", "C:\\c.txt"), NO_ERROR);
  EXPECT_EQ(read_file(c_ + "/c.txt"), "a");
}

TEST_F(Files, RuntimeHelpers) {
  // Binary append mode keeps "\r\n" exactly as written, and the later read finds the file under a
  // differently cased name.
  FILE* f = os2_fopen("C:\\Log.Txt", "ab");
  ASSERT_NE(f, nullptr);
  std::fputs("line\r\n", f);
  std::fclose(f);
  f = os2_fopen("c:\\LOG.TXT", "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(read_file(c_ + "/Log.Txt"), "line\r\n");
  EXPECT_EQ(os2_fopen("C:\\missing", "rb"), nullptr);
  // Q: has no drive folder, so the open fails.
  EXPECT_EQ(os2_fopen("Q:\\x", "rb"), nullptr);
  int fd = os2_open("C:\\New.Bin", O_WRONLY | O_CREAT | O_TRUNC, 0700);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(write(fd, "ab", 2), 2);
  close(fd);
  EXPECT_EQ(read_file(c_ + "/New.Bin"), "ab");

  EXPECT_EQ(os2_mkdir("C:\\NewDir"), 0);
  // The second mkdir differs only in case, so it finds the first and fails with EEXIST.
  EXPECT_EQ(os2_mkdir("C:\\newdir"), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(os2_access("C:\\NEWDIR", F_OK), 0);
  EXPECT_EQ(os2_remove("C:\\newdir"), -1);  // files only
  EXPECT_EQ(os2_rmdir("C:\\newdir"), 0);
  EXPECT_EQ(os2_access("C:\\NEWDIR", F_OK), -1);
  EXPECT_EQ(errno, ENOENT);

  write_file(c_ + "/x.txt", "x");
  write_file(c_ + "/y.txt", "y");
  EXPECT_EQ(os2_rename("C:\\X.TXT", "C:\\y.txt"), 0);  // a writable target is replaced
  EXPECT_EQ(read_file(c_ + "/y.txt"), "x");
  EXPECT_EQ(os2_remove("C:\\Y.TXT"), 0);
  // The second remove fails because the first already deleted the file.
  EXPECT_EQ(os2_remove("C:\\Y.TXT"), -1);
}

TEST_F(Files, StandardHandlesAreOpen) {
  ULONG n;
  // Handle 1 is usable without any DosOpen, and a zero-length write reports 0 bytes.
  EXPECT_EQ(DosWrite(1, "", 0, &n), NO_ERROR);
  EXPECT_EQ(n, 0u);
}

TEST_F(Files, HandlesAndCurrentDirectoriesAreSharedSafelyBetweenThreads) {
  std::filesystem::create_directories(c_ + "/one");
  std::filesystem::create_directories(c_ + "/two");
  std::vector<std::thread> threads;
  std::vector<int> failures(3, 0);
  // Two threads each create, write, close and delete 200 files in their own folder, while a third
  // thread switches the current directory 200 times. The names are absolute, so the switching must
  // not affect them.
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 200; ++i) {
        std::string name = "C:\\" + std::string(t ? "two" : "one") + "\\f" + std::to_string(i);
        HFILE h;
        ULONG action, n;
        if (DosOpen(name.c_str(), &h, &action, 0, 0, OPEN_ACTION_CREATE_IF_NEW, kReadWrite, nullptr) != NO_ERROR ||
            DosWrite(h, "x", 1, &n) != NO_ERROR || DosClose(h) != NO_ERROR || DosDelete(name.c_str()) != NO_ERROR)
          ++failures[t];
      }
    });
  }
  threads.emplace_back([&failures] {
    for (int i = 0; i < 200; ++i)
      if (DosSetCurrentDir(i % 2 ? "C:\\one" : "C:\\two") != NO_ERROR) ++failures[2];
  });
  for (auto& th : threads) th.join();
  // failures[t] counts the failed steps of each file thread, and failures[2] counts those of the
  // directory thread.
  EXPECT_EQ(failures, std::vector<int>(3, 0));
}
