// DosFindFirst / DosFindNext / DosFindClose: wildcards, attribute filters,
// "." and "..", buffers and handles.
#include <cstddef>
#include <filesystem>
#include <vector>

#include "cp_test.h"

namespace {

// All names a search yields, one entry per call, as the directory browser does.
APIRET find_all(const char* wanted, ULONG attrs, std::vector<std::string>& names) {
  names.clear();
  // HDIR_CREATE asks for a new handle, which DosFindFirst writes back into h.
  HDIR h = HDIR_CREATE;
  FILEFINDBUF3 buf;
  // A count of 1 returns one entry per call. DosFindNext writes the count back, so it is reset to
  // 1 before each call.
  ULONG count = 1;
  APIRET rc = DosFindFirst(wanted, &h, attrs, &buf, sizeof buf, &count, FIL_STANDARD);
  // If the first call fails there is no handle to close, so its code is returned as is.
  if (rc != NO_ERROR) return rc;
  do {
    names.push_back(std::string(buf.achName, buf.cchName));
    count = 1;
  } while (DosFindNext(h, &buf, sizeof buf, &count) == NO_ERROR);
  EXPECT_EQ(DosFindClose(h), NO_ERROR);
  return NO_ERROR;
}

// Names are joined with single spaces, in the order the search returned them.
std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& n : v) s += (s.empty() ? "" : " ") + n;
  return s;
}

}  // namespace

class Find : public CpTest {
 protected:
  void SetUp() override {
    // The names mix cases and include a dot-name. Dir has two subfolders, one of them a dot-name,
    // and the root of C: holds Dir and Top.
    for (const char* f : {"README", "a.c", "b.C", "ab.c", "Setup.CMD", "x.tar.gz", ".hidden"})
      write_file(c_ + "/Dir/" + f, "x");
    std::filesystem::create_directories(c_ + "/Dir/Sub");
    std::filesystem::create_directories(c_ + "/Dir/.cache");
    std::filesystem::create_directories(c_ + "/Top");
  }
};

// The expected lists are ordered ignoring case. Dot-names appear only with FILE_HIDDEN, folders
// only with FILE_DIRECTORY, and MUST_HAVE_DIRECTORY leaves out plain files. "." and ".." come
// first.
TEST_F(Find, WildcardsMatchAsOnOs2) {
  const struct {
    const char* wanted;
    ULONG attrs;
    const char* names;
  } cases[] = {
      {"C:\\DIR\\*", FILE_NORMAL, "a.c ab.c b.C README Setup.CMD x.tar.gz"},
      {"C:\\dir\\*.*", FILE_NORMAL, "a.c ab.c b.C README Setup.CMD x.tar.gz"},  // names without a dot too
      {"C:\\dir\\*.c", FILE_NORMAL, "a.c ab.c b.C"},
      {"C:\\dir\\?.c", FILE_NORMAL, "a.c b.C"},
      {"C:\\dir\\??.c", FILE_NORMAL, "a.c ab.c b.C"},  // '?' may match nothing
      {"C:\\dir\\*.gz", FILE_NORMAL, "x.tar.gz"},
      {"C:\\dir\\setup.cmd", FILE_NORMAL, "Setup.CMD"},
      {"C:\\dir\\*", FILE_HIDDEN, ".hidden a.c ab.c b.C README Setup.CMD x.tar.gz"},
      {"C:\\dir\\*", FILE_DIRECTORY, ". .. a.c ab.c b.C README Setup.CMD Sub x.tar.gz"},
      {"C:\\dir\\*", MUST_HAVE_DIRECTORY | FILE_DIRECTORY, ". .. Sub"},
      {"C:\\dir\\*", MUST_HAVE_DIRECTORY | FILE_DIRECTORY | FILE_HIDDEN, ". .. .cache Sub"},
      {"C:\\*", MUST_HAVE_DIRECTORY | FILE_DIRECTORY, "Dir Top"},  // no "." or ".." at a root
  };
  std::vector<std::string> names;
  for (const auto& c : cases) {
    ASSERT_EQ(find_all(c.wanted, c.attrs, names), NO_ERROR) << c.wanted;
    EXPECT_EQ(joined(names), c.names) << c.wanted << " attrs " << c.attrs;
  }
}

TEST_F(Find, RelativeSpecsUseTheCurrentDirectory) {
  // The relative "*.c" below is looked up in C:\dir, the directory set here.
  ASSERT_EQ(DosSetCurrentDir("C:\\dir"), NO_ERROR);
  std::vector<std::string> names;
  ASSERT_EQ(find_all("*.c", FILE_NORMAL, names), NO_ERROR);
  EXPECT_EQ(joined(names), "a.c ab.c b.C");
}

TEST_F(Find, NothingFoundAndBadInput) {
  std::vector<std::string> names;
  // No match gives ERROR_NO_MORE_FILES, a missing folder gives ERROR_PATH_NOT_FOUND, and a drive
  // with no folder gives ERROR_INVALID_DRIVE.
  EXPECT_EQ(find_all("C:\\dir\\*.xyz", FILE_NORMAL, names), (APIRET)ERROR_NO_MORE_FILES);
  EXPECT_EQ(find_all("C:\\nodir\\*", FILE_NORMAL, names), (APIRET)ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(find_all("Q:\\*", FILE_NORMAL, names), (APIRET)ERROR_INVALID_DRIVE);
  HDIR h = HDIR_CREATE;
  FILEFINDBUF3 buf;
  ULONG count = 1;
  // 7 is not an accepted info level. Then a count of 0, a 20-byte buffer and the never-issued
  // handle 12345 are each refused in turn.
  EXPECT_EQ(DosFindFirst("C:\\dir\\*", &h, 0, &buf, sizeof buf, &count, 7), (APIRET)ERROR_INVALID_LEVEL);
  count = 0;
  EXPECT_EQ(DosFindFirst("C:\\dir\\*", &h, 0, &buf, sizeof buf, &count, FIL_STANDARD),
            (APIRET)ERROR_INVALID_PARAMETER);
  count = 1;
  EXPECT_EQ(DosFindFirst("C:\\dir\\*", &h, 0, &buf, 20, &count, FIL_STANDARD), (APIRET)ERROR_BUFFER_OVERFLOW);
  h = 12345;
  count = 1;
  EXPECT_EQ(DosFindFirst("C:\\dir\\*", &h, 0, &buf, sizeof buf, &count, FIL_STANDARD),
            (APIRET)ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosFindNext(12345, &buf, sizeof buf, &count), (APIRET)ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosFindClose(12345), (APIRET)ERROR_INVALID_HANDLE);
}

TEST_F(Find, SeveralEntriesPerCallAreChainedByOffset) {
  HDIR h = HDIR_CREATE;
  // The buffer is 4-aligned because every entry is placed at a 4-byte-aligned offset from the
  // previous one.
  alignas(4) char buf[4096];
  // On input the count is the most entries wanted; on output it is how many were written, here 3.
  ULONG count = 100;
  ASSERT_EQ(DosFindFirst("C:\\dir\\*.c", &h, FILE_NORMAL, buf, sizeof buf, &count, FIL_STANDARD), NO_ERROR);
  ASSERT_EQ(count, 3u);
  std::vector<std::string> names;
  const char* p = buf;
  for (ULONG i = 0; i < count; ++i) {
    auto* e = reinterpret_cast<const FILEFINDBUF3*>(p);
    names.push_back(std::string(e->achName, e->cchName));
    EXPECT_EQ(e->cbFile, 1u);
    EXPECT_EQ(e->attrFile & FILE_DIRECTORY, 0u);
    if (i + 1 < count) {
      // Each offset is a multiple of 4 and reaches at least past the name and one byte after it.
      // The last entry's offset is 0.
      EXPECT_EQ(e->oNextEntryOffset % 4, 0u);
      EXPECT_GE(e->oNextEntryOffset, offsetof(FILEFINDBUF3, achName) + e->cchName + 1);
    } else {
      EXPECT_EQ(e->oNextEntryOffset, 0u);
    }
    p += e->oNextEntryOffset;
  }
  EXPECT_EQ(joined(names), "a.c ab.c b.C");
  count = 100;
  // The first call already returned every match, so DosFindNext has none left and sets the count
  // to 0.
  EXPECT_EQ(DosFindNext(h, buf, sizeof buf, &count), (APIRET)ERROR_NO_MORE_FILES);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(DosFindClose(h), NO_ERROR);
}

TEST_F(Find, SystemHandleIsReused) {
  HDIR h = HDIR_SYSTEM;
  FILEFINDBUF3 buf;
  ULONG count = 1;
  // HDIR_SYSTEM stays as the handle value. A second DosFindFirst with it starts a new search on
  // that same handle without an earlier close.
  ASSERT_EQ(DosFindFirst("C:\\dir\\a.c", &h, 0, &buf, sizeof buf, &count, FIL_STANDARD), NO_ERROR);
  EXPECT_EQ(h, HDIR_SYSTEM);
  ASSERT_EQ(DosFindFirst("C:\\dir\\README", &h, 0, &buf, sizeof buf, &count, FIL_STANDARD), NO_ERROR);
  EXPECT_STREQ(buf.achName, "README");
  EXPECT_EQ(DosFindClose(HDIR_SYSTEM), NO_ERROR);
}
