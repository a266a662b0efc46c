// DosQueryPathInfo / DosSetPathInfo at FIL_STANDARD (time stamps in local
// time, attributes, creation time) and DosCopy.
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "cp_test.h"

namespace {

// Packs a calendar date into FDATE, whose year field counts from 1980: 2003 is stored as 23.
FDATE make_date(int y, int m, int d) {
  FDATE f{};
  f.year = (USHORT)(y - 1980);
  f.month = (USHORT)m;
  f.day = (USHORT)d;
  return f;
}

// Packs a clock time into FTIME, which keeps seconds in two-second steps, so odd seconds are lost:
// 30 s is stored as 15 and 4 s as 2.
FTIME make_time(int h, int m, int s) {
  FTIME f{};
  f.hours = (USHORT)h;
  f.minutes = (USHORT)m;
  f.twosecs = (USHORT)(s / 2);
  return f;
}

// Copies the packed 16-bit date into a plain integer, so one comparison checks every bit field at
// once and a failure prints a single number.
USHORT word(FDATE d) {
  USHORT w;
  std::memcpy(&w, &d, 2);
  return w;
}
USHORT word(FTIME t) {
  USHORT w;
  std::memcpy(&w, &t, 2);
  return w;
}

// Builds the instant with timegm, which ignores TZ, so the expected host stamps do not depend on
// the zone SetUp selects.
time_t utc(int y, int mo, int d, int h, int mi, int s) {
  struct tm t {};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  return timegm(&t);
}

}  // namespace

class PathInfo : public CpTest {
 protected:
  void SetUp() override {
    // Central European time with summer time: local stamps differ from UTC.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    // tzset makes the C library reread TZ now, so every local-time conversion in this process uses
    // the zone just set.
    tzset();
  }
  // Tries to set one user extended attribute on a throwaway file; the file is removed whether or
  // not the write worked.
  bool host_keeps_extended_attributes() {
    write_file(c_ + "/.probe", "");
    bool ok = setxattr((c_ + "/.probe").c_str(), "user.probe", "1", 1, 0) == 0;
    std::filesystem::remove(c_ + "/.probe");
    return ok;
  }
};

TEST_F(PathInfo, TimeStampsRoundTripInLocalTime) {
  write_file(c_ + "/f.txt", "hello");
  FILESTATUS3 st;
  ASSERT_EQ(DosQueryPathInfo("C:\\F.TXT", FIL_STANDARD, &st, sizeof st), NO_ERROR);
  EXPECT_EQ(st.cbFile, 5u);
  st.fdateLastWrite = make_date(2003, 7, 15);
  st.ftimeLastWrite = make_time(13, 45, 30);
  st.fdateLastAccess = make_date(2004, 1, 2);
  st.ftimeLastAccess = make_time(8, 0, 0);
  // Only the write and access stamps were changed; every other field still holds what the query
  // returned.
  ASSERT_EQ(DosSetPathInfo("C:\\F.TXT", FIL_STANDARD, &st, sizeof st, 0), NO_ERROR);

  struct stat hs;
  ASSERT_EQ(stat((c_ + "/f.txt").c_str(), &hs), 0);
  EXPECT_EQ(hs.st_mtime, utc(2003, 7, 15, 11, 45, 30));  // CEST is UTC+2
  EXPECT_EQ(hs.st_atime, utc(2004, 1, 2, 7, 0, 0));      // CET is UTC+1

  FILESTATUS3 back;
  // Queried under another letter case; the stamps must come back in local time exactly as they
  // were set.
  ASSERT_EQ(DosQueryPathInfo("C:\\f.txt", FIL_STANDARD, &back, sizeof back), NO_ERROR);
  EXPECT_EQ(word(back.fdateLastWrite), word(make_date(2003, 7, 15)));
  EXPECT_EQ(word(back.ftimeLastWrite), word(make_time(13, 45, 30)));
  EXPECT_EQ(word(back.fdateLastAccess), word(make_date(2004, 1, 2)));
}

TEST_F(PathInfo, HostTimesShowInLocalForm) {
  // 22:59:58 UTC on 31 December falls in winter time, UTC+1, so it must read back as 23:59:58 on
  // the same day; 58 is even, so no second is lost to the two-second steps.
  write_file(c_ + "/g", "", utc(1999, 12, 31, 22, 59, 58));  // modified and accessed then
  FILESTATUS3 st;
  ASSERT_EQ(DosQueryPathInfo("C:\\g", FIL_STANDARD, &st, sizeof st), NO_ERROR);
  EXPECT_EQ(word(st.fdateLastWrite), word(make_date(1999, 12, 31)));
  EXPECT_EQ(word(st.ftimeLastWrite), word(make_time(23, 59, 58)));
}

TEST_F(PathInfo, ZeroStampsAreLeftAlone) {
  write_file(c_ + "/z", "", utc(2010, 5, 5, 10, 0, 0));  // modified and accessed then
  // Every stamp in the record is zero, and the host modification time set by write_file must
  // survive the call.
  FILESTATUS3 st{};
  ASSERT_EQ(DosSetPathInfo("C:\\z", FIL_STANDARD, &st, sizeof st, 0), NO_ERROR);
  struct stat hs;
  ASSERT_EQ(stat((c_ + "/z").c_str(), &hs), 0);
  EXPECT_EQ(hs.st_mtime, utc(2010, 5, 5, 10, 0, 0));
}

TEST_F(PathInfo, AttributesAndCreationTimeAreKept) {
  // Attributes and creation time are checked only where the probe could write a user extended
  // attribute.
  if (!host_keeps_extended_attributes())
    GTEST_SKIP() << "the temporary folder's file system has no user extended attributes";
  write_file(c_ + "/sys.dat", "x");
  FILESTATUS3 st;
  ASSERT_EQ(DosQueryPathInfo("C:\\sys.dat", FIL_STANDARD, &st, sizeof st), NO_ERROR);
  EXPECT_EQ(st.attrFile, (ULONG)FILE_NORMAL);
  // Four attribute bits and a creation stamp are set together, then read back under another letter
  // case.
  st.attrFile = FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED | FILE_READONLY;
  st.fdateCreation = make_date(1996, 9, 25);
  st.ftimeCreation = make_time(12, 0, 4);
  ASSERT_EQ(DosSetPathInfo("C:\\sys.dat", FIL_STANDARD, &st, sizeof st, 0), NO_ERROR);
  FILESTATUS3 back;
  ASSERT_EQ(DosQueryPathInfo("C:\\SYS.DAT", FIL_STANDARD, &back, sizeof back), NO_ERROR);
  EXPECT_EQ(back.attrFile, (ULONG)(FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED | FILE_READONLY));
  EXPECT_EQ(word(back.fdateCreation), word(make_date(1996, 9, 25)));
  EXPECT_EQ(word(back.ftimeCreation), word(make_time(12, 0, 4)));

  // Clearing every attribute, as the extractor does before it replaces a file.
  back.attrFile = 0;
  ASSERT_EQ(DosSetPathInfo("C:\\SYS.DAT", FIL_STANDARD, &back, sizeof back, 0), NO_ERROR);
  // An attribute word of 0 reads back as FILE_NORMAL, and with the read-only bit gone the delete
  // below succeeds.
  ASSERT_EQ(DosQueryPathInfo("C:\\SYS.DAT", FIL_STANDARD, &back, sizeof back), NO_ERROR);
  EXPECT_EQ(back.attrFile, (ULONG)FILE_NORMAL);
  EXPECT_EQ(DosDelete("C:\\sys.dat"), NO_ERROR);
}

TEST_F(PathInfo, DotNamesAreHiddenAndDirectoriesSaySo) {
  write_file(c_ + "/.profile", "");
  std::filesystem::create_directories(c_ + "/Folder");
  FILESTATUS3 st;
  ASSERT_EQ(DosQueryPathInfo("C:\\.profile", FIL_STANDARD, &st, sizeof st), NO_ERROR);
  // .profile was written with no attributes set, so the hidden bit follows from the leading dot
  // alone; a folder reports FILE_DIRECTORY and size 0.
  EXPECT_EQ(st.attrFile, (ULONG)FILE_HIDDEN);
  ASSERT_EQ(DosQueryPathInfo("C:\\folder", FIL_STANDARD, &st, sizeof st), NO_ERROR);
  EXPECT_EQ(st.attrFile, (ULONG)FILE_DIRECTORY);
  EXPECT_EQ(st.cbFile, 0u);
}

TEST_F(PathInfo, ErrorsForMissingNamesLevelsAndBuffers) {
  write_file(c_ + "/f", "");
  FILESTATUS3 st;
  char name[CCHMAXPATH];
  EXPECT_EQ(DosQueryPathInfo("C:\\missing", FIL_STANDARD, &st, sizeof st), (APIRET)ERROR_FILE_NOT_FOUND);
  // A missing folder, or a plain file used as a folder, in the middle of the path gives
  // ERROR_PATH_NOT_FOUND rather than ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(DosQueryPathInfo("C:\\no\\missing", FIL_STANDARD, &st, sizeof st), (APIRET)ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(DosQueryPathInfo("C:\\f\\below", FIL_STANDARD, &st, sizeof st), (APIRET)ERROR_PATH_NOT_FOUND);
  // A 23-byte buffer is refused as too short for the record.
  EXPECT_EQ(DosQueryPathInfo("C:\\f", FIL_STANDARD, &st, 23), (APIRET)ERROR_BUFFER_OVERFLOW);
  // Level 9 is not a level this call answers.
  EXPECT_EQ(DosQueryPathInfo("C:\\f", 9, &st, sizeof st), (APIRET)ERROR_INVALID_LEVEL);
  EXPECT_EQ(DosQueryPathInfo("C:\\f", FIL_STANDARD, nullptr, sizeof st), (APIRET)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosSetPathInfo("C:\\missing", FIL_STANDARD, &st, sizeof st, 0), (APIRET)ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(DosQueryPathInfo("C:\\f", FIL_STANDARD, &st, sizeof st), NO_ERROR);
  st.fdateLastWrite = make_date(2000, 13, 40);  // no such date
  // Month 13, day 40 is rejected as a whole with ERROR_INVALID_PARAMETER.
  EXPECT_EQ(DosSetPathInfo("C:\\f", FIL_STANDARD, &st, sizeof st, 0), (APIRET)ERROR_INVALID_PARAMETER);
  // FIL_QUERYFULLNAME folds the '..' though C:\dir does not exist, upper-cases the drive letter
  // and keeps the name's case as typed: the file on disk is f, the answer ends in F.
  ASSERT_EQ(DosQueryPathInfo("c:\\dir\\..\\F", FIL_QUERYFULLNAME, name, sizeof name), NO_ERROR);
  EXPECT_STREQ(name, "C:\\F");
}

TEST_F(PathInfo, CopyReplacesOnlyWhenAsked) {
  write_file(c_ + "/CONFIG.SYS", "new", utc(2001, 2, 3, 4, 5, 6));
  write_file(c_ + "/CONFIG.QRX", "older backup");
  // Without DCPY_EXISTING an existing target is refused and left as it was.
  EXPECT_EQ(DosCopy("C:\\config.sys", "C:\\config.qrx", 0), (APIRET)ERROR_ACCESS_DENIED);
  EXPECT_EQ(read_file(c_ + "/CONFIG.QRX"), "older backup");
  ASSERT_EQ(DosCopy("C:\\config.sys", "C:\\config.qrx", DCPY_EXISTING), NO_ERROR);
  EXPECT_EQ(read_file(c_ + "/CONFIG.QRX"), "new");
  struct stat hs;
  ASSERT_EQ(stat((c_ + "/CONFIG.QRX").c_str(), &hs), 0);
  EXPECT_EQ(hs.st_mtime, utc(2001, 2, 3, 4, 5, 6));  // the copy keeps the source's stamp
  FILESTATUS3 attrs;
  ASSERT_EQ(DosQueryPathInfo("C:\\config.sys", FIL_STANDARD, &attrs, sizeof attrs), NO_ERROR);
  attrs.attrFile = FILE_HIDDEN | FILE_ARCHIVED;
  ASSERT_EQ(DosSetPathInfo("C:\\config.sys", FIL_STANDARD, &attrs, sizeof attrs, 0), NO_ERROR);
  ASSERT_EQ(DosCopy("C:\\config.sys", "D:\\Copy.Sys", 0), NO_ERROR);  // across drives
  EXPECT_EQ(read_file(d_ + "/Copy.Sys"), "new");
  ASSERT_EQ(DosQueryPathInfo("D:\\Copy.Sys", FIL_STANDARD, &attrs, sizeof attrs), NO_ERROR);
  EXPECT_EQ(attrs.attrFile, (ULONG)(FILE_HIDDEN | FILE_ARCHIVED));  // attributes travel with the copy
  // DCPY_APPEND adds the source after the target's current content: "new" then "new" gives
  // "newnew".
  ASSERT_EQ(DosCopy("C:\\config.sys", "C:\\config.qrx", DCPY_APPEND), NO_ERROR);
  EXPECT_EQ(read_file(c_ + "/CONFIG.QRX"), "newnew");

  EXPECT_EQ(DosCopy("C:\\missing", "C:\\x", 0), (APIRET)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DosCopy("C:\\config.sys", "C:\\nodir\\x", 0), (APIRET)ERROR_PATH_NOT_FOUND);
  // Copying a file onto itself is refused even with DCPY_EXISTING, and the source keeps its
  // content.
  EXPECT_EQ(DosCopy("C:\\config.sys", "C:\\CONFIG.SYS", DCPY_EXISTING), (APIRET)ERROR_ACCESS_DENIED);
  EXPECT_EQ(read_file(c_ + "/CONFIG.SYS"), "new");
  // 0x80 is not among the accepted option bits.
  EXPECT_EQ(DosCopy("C:\\config.sys", "C:\\x", 0x80), (APIRET)ERROR_INVALID_PARAMETER);
  // No temporary file is left behind.
  int entries = 0;
  // Only regular files on C: are counted: CONFIG.SYS and CONFIG.QRX make 2, since Copy.Sys went to
  // D: and every failed copy must have left nothing, temporary or final.
  for (auto& e : std::filesystem::directory_iterator(c_)) entries += e.is_regular_file();
  EXPECT_EQ(entries, 2);
}

TEST_F(PathInfo, ReplaceModuleReleasesAndReplaces) {
  write_file(c_ + "/LIB.DLL", "old");
  write_file(c_ + "/NEW.DLL", "new");
  // With no new module named, the call only releases the old one and its content stays.
  EXPECT_EQ(DosReplaceModule("C:\\lib.dll", nullptr, nullptr), NO_ERROR);
  EXPECT_EQ(read_file(c_ + "/LIB.DLL"), "old");
  // The old file is kept under the backup name and the new one takes its place.
  ASSERT_EQ(DosReplaceModule("C:\\lib.dll", "C:\\new.dll", "C:\\lib.bak"), NO_ERROR);
  EXPECT_EQ(read_file(c_ + "/LIB.DLL"), "new");
  EXPECT_EQ(read_file(c_ + "/lib.bak"), "old");
  EXPECT_EQ(DosReplaceModule(nullptr, nullptr, nullptr), (APIRET)ERROR_INVALID_PARAMETER);
}
