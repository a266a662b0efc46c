// Symbolic links in a drive folder: whatever creates or replaces a file or a
// folder never writes through a link that dangles or leads out of the drive;
// a link that stays inside the drive is an ordinary name. And a folder never
// opens as a file.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "cp_test.h"

namespace {
constexpr ULONG kWrite = OPEN_SHARE_DENYWRITE | OPEN_ACCESS_WRITEONLY;

bool is_link(const std::string& host) {
  struct stat st;
  return lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Each way the installer creates or replaces a file (or a folder) by name:
// destination files, CONFIG.SYS and its temporary file, the log, folders.
struct Creator {
  const char* what;
  std::function<bool(const char*)> create;  // true when it succeeded
  bool makes_folder;
};

// Writes "new" through os2_fopen in `mode`; true when it succeeded.
bool fopen_writes(const char* name, const char* mode) {
  FILE* f = os2_fopen(name, mode);
  if (!f) return false;
  std::fputs("new", f);
  return std::fclose(f) == 0;
}

const Creator kCreators[] = {
    {"DosOpen create",
     [](const char* name) {
       HFILE h;
       ULONG action;
       if (DosOpen(name, &h, &action, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                   kWrite, nullptr) != NO_ERROR)
         return false;
       ULONG done;
       DosWrite(h, "new", 3, &done);
       return DosClose(h) == NO_ERROR;
     },
     false},
    {"os2_open O_CREAT|O_TRUNC",
     [](const char* name) {
       int fd = os2_open(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
       if (fd < 0) return false;
       bool ok = write(fd, "new", 3) == 3;
       return close(fd) == 0 && ok;
     },
     false},
    {"os2_fopen wb", [](const char* name) { return fopen_writes(name, "wb"); }, false},
    {"os2_fopen ab", [](const char* name) { return fopen_writes(name, "ab"); }, false},
    {"DosCreateDir", [](const char* name) { return DosCreateDir(name, nullptr) == NO_ERROR; }, true},
};
}  // namespace

class Links : public CpTest {
 protected:
  void SetUp() override { std::filesystem::create_directories(outside_); }
  const std::string outside_ = base_ + "/outside";
};

TEST_F(Links, ALinkThatDanglesOrLeavesTheDriveIsReplacedNeverWrittenThrough) {
  const struct {
    const char* kind;
    bool target_exists;  // false: the link dangles
  } links[] = {{"dangling", false}, {"to a file outside", true}};
  for (const auto& link : links) {
    for (const Creator& creator : kCreators) {
      SCOPED_TRACE(std::string(link.kind) + ", " + creator.what);
      std::filesystem::remove_all(outside_);
      std::filesystem::create_directories(outside_);
      std::filesystem::remove(c_ + "/Created.txt");
      std::filesystem::remove_all(c_ + "/Created.txt");
      if (link.target_exists) write_file(outside_ + "/victim", "theirs");
      std::filesystem::create_symlink(outside_ + "/victim", c_ + "/Created.txt");

      // Before the create the name is free: no file, nothing to read.
      FILESTATUS3 status;
      EXPECT_EQ(DosQueryPathInfo("C:\\created.txt", FIL_STANDARD, &status, sizeof status),
                (APIRET)ERROR_FILE_NOT_FOUND);
      errno = 0;
      EXPECT_EQ(os2_fopen("C:\\created.txt", "rb"), nullptr);
      EXPECT_EQ(errno, ENOENT);

      ASSERT_TRUE(creator.create("C:\\created.txt"));
      EXPECT_FALSE(is_link(c_ + "/Created.txt"));
      if (creator.makes_folder) {
        EXPECT_TRUE(std::filesystem::is_directory(c_ + "/Created.txt"));
      } else {
        EXPECT_EQ(read_file(c_ + "/Created.txt"), "new");
      }
      if (link.target_exists)
        EXPECT_EQ(read_file(outside_ + "/victim"), "theirs");
      else
        EXPECT_FALSE(host_exists(outside_ + "/victim"));
    }
  }
}

TEST_F(Links, NothingIsCreatedBelowAFolderLinkThatLeavesTheDrive) {
  std::filesystem::create_directory_symlink(outside_, c_ + "/Away");
  for (const Creator& creator : kCreators) {
    SCOPED_TRACE(creator.what);
    EXPECT_FALSE(creator.create("C:\\AWAY\\new.txt"));
  }
  EXPECT_EQ(DosSetCurrentDir("C:\\AWAY"), (APIRET)ERROR_PATH_NOT_FOUND);
  EXPECT_TRUE(std::filesystem::is_empty(outside_));
}

TEST_F(Links, ALinkInsideTheDriveIsAnOrdinaryName) {
  write_file(c_ + "/Real/target.txt", "old");
  std::filesystem::create_symlink(c_ + "/Real/target.txt", c_ + "/alias.txt");
  std::filesystem::create_directory_symlink(c_ + "/Real", c_ + "/Shortcut");
  FILE* f = os2_fopen("C:\\alias.txt", "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("via alias", f);
  std::fclose(f);
  EXPECT_TRUE(is_link(c_ + "/alias.txt"));
  EXPECT_EQ(read_file(c_ + "/Real/target.txt"), "via alias");
  ASSERT_TRUE(kCreators[0].create("C:\\SHORTCUT\\more.txt"));
  EXPECT_EQ(read_file(c_ + "/Real/more.txt"), "new");
}

TEST_F(Links, AFolderDoesNotOpenAsAFile) {
  std::filesystem::create_directories(c_ + "/OS2/GRAPHICS.VDX");
  for (const char* mode : {"rb", "r", "r+b", "ab", "wb"}) {
    errno = 0;
    EXPECT_EQ(os2_fopen("C:\\OS2\\GRAPHICS.VDX", mode), nullptr) << mode;
    EXPECT_EQ(errno, EISDIR) << mode;
  }
  for (int flags : {O_RDONLY, O_RDWR, O_WRONLY | O_CREAT}) {
    errno = 0;
    EXPECT_EQ(os2_open("C:\\OS2\\GRAPHICS.VDX", flags, 0666), -1) << flags;
    EXPECT_EQ(errno, EISDIR) << flags;
  }
  EXPECT_TRUE(std::filesystem::is_directory(c_ + "/OS2/GRAPHICS.VDX"));
}
