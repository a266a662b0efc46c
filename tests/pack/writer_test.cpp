// The archive writer: names, headers, host trees, failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "pack_test_util.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so it closes and flushes at the end of this statement, before the
// caller's next step reads the file; an empty text still creates an empty file, as b.txt needs
// later.
void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Each refused name must return 1, leave an error text and add no member, so a failed add leaves
// the writer as it was.
TEST(AceWriter, RefusesNamesTheExtractorWouldRefuseOrMisplace) {
  // These cover an empty name, absolute names with either separator, a drive prefix, ".." and "."
  // parts, an empty part and a trailing separator.
  const char* bad[] = {"", "/etc/passwd", "\\root", "C:evil", "a/../b", "..", "a//b", "a/./b", "dir/"};
  for (const char* name : bad) {
    SCOPED_TRACE(name);
    AceWriter w;
    EXPECT_EQ(w.add_bytes(name, "x", 1, 0), 1);
    EXPECT_FALSE(w.error().empty());
    EXPECT_EQ(w.member_count(), 0u);
  }
  AceWriter w;
  // The length limit sits between 511 and 512 characters: the longest accepted name has 511.
  EXPECT_EQ(w.add_bytes(std::string(511, 'n'), "x", 1, 0), 0);
  EXPECT_EQ(w.add_bytes(std::string(512, 'n'), "x", 1, 0), 1);
}

// A folder "Docs" with the member "docs/Read.me" under it is accepted. A later name is refused
// only when it matches an earlier member after case is folded and '\' is taken as '/'.
TEST(AceWriter, RefusesNamesThatDifferOnlyInCase) {
  AceWriter w;
  EXPECT_EQ(w.add_directory("Docs", 0), 0);
  EXPECT_EQ(w.add_bytes("docs/Read.me", "a", 1, 0), 0);
  // Folded and with '/' for '\', this is "docs/read.me", the same as the member above. The error
  // text names the new spelling.
  EXPECT_EQ(w.add_bytes("DOCS\\READ.ME", "b", 1, 0), 1);
  EXPECT_NE(w.error().find("READ.ME"), std::string::npos);
}

TEST(AceWriter, HeadersCarryTheFormatFields) {
  TempFolder dir;
  for (bool solid : {false, true}) {
    AceWriteOptions o;
    o.solid = solid;
    std::vector<TestMember> members = {{"sub", {}, true}, {"sub/file.txt", text_like(5000, 1)}};
    AceReadArchive back;
    const Bytes a = write_and_read(members, o, dir.path(), back);
    ASSERT_GT(a.size(), 40u);
    // Bytes 7 to 13 carry the signature text. This is checked before any field offsets are
    // trusted.
    EXPECT_EQ(std::string(a.begin() + 7, a.begin() + 14), "**ACE**");
    EXPECT_EQ(a[4], 0);                                 // main header
    // Flags are little-endian across bytes 5 and 6; solid archives set bit 0x8000 in the main
    // header.
    EXPECT_EQ(a[5] | a[6] << 8, solid ? 0x8000 : 0);   // flags
    EXPECT_EQ(a[14], 10);                               // version needed
    EXPECT_EQ(a[15], 12);                               // archiver version
    // Bytes 2 and 3 give the main header's length, which does not count the 4 bytes before it. For
    // a stored length of 0x20, the first file header starts at byte 36.
    const size_t file = 4 + (a[2] | a[3] << 8);         // first file header
    EXPECT_EQ(a[file + 4], 1);
    // File headers always carry bit 0x0001 here, and solid mode adds 0x8000 to each of them.
    EXPECT_EQ(a[file + 5] | a[file + 6] << 8, solid ? 0x8001 : 0x0001);
    EXPECT_EQ(a[file + 29], 10);  // dictionary parameter: 1 MiB
    ASSERT_EQ(back.members.size(), 2u);
    // The folder member reads back with attribute 0x10 and size 0.
    EXPECT_EQ(back.members[0].attributes, 0x10u);
    EXPECT_EQ(back.members[0].unpacked, 0u);
    EXPECT_TRUE(back.members[0].crc_ok);  // 0xFFFFFFFF over no bytes
    // Member names are stored with '\' separators, whatever separator was used to add them.
    EXPECT_EQ(back.members[1].name, "sub\\file.txt");
    // The file member is expected to carry the DOS form of Unix second 1000000000.
    EXPECT_EQ(back.members[1].dos_time, ace_dos_time(1000000000));
  }
}

// TZ is forced to UTC so local time equals the Unix time. The old value is restored afterwards so
// that later tests see the same zone.
TEST(AceWriter, DosTimeInLocalTime) {
  const char* old = getenv("TZ");
  std::string saved = old ? old : "";
  setenv("TZ", "UTC", 1);
  tzset();
  // The date goes in the high 16 bits as (year-1980)<<9 | month<<5 | day. For 2000-01-01 that is
  // 20<<9 | 1<<5 | 1.
  EXPECT_EQ(ace_dos_time(946684800), (20u << 9 | 1u << 5 | 1u) << 16);          // 2000-01-01 00:00:00
  // The low 16 bits hold hour<<11 | minute<<5 | seconds/2. 3600+62+1 seconds is 01:01:03, and the
  // 3 seconds halve to 1.
  EXPECT_EQ(ace_dos_time(946684800 + 3600 + 62 + 1), ((20u << 9 | 1u << 5 | 1u) << 16) | (1u << 11 | 1u << 5 | 1u));
  EXPECT_EQ(ace_dos_time(0), (1u << 5 | 1u) << 16);  // before 1980: 1980-01-01
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  // tzset must run again so the restored TZ takes effect.
  tzset();
}

TEST(AceCreateFromDir, ArchivesTheTreeInOrderAndSkipsLinks) {
  TempFolder dir;
  const std::string src = dir.path() + "/src";
  fs::create_directories(src + "/b/inner");
  fs::create_directories(src + "/a.dir");
  write_file(src + "/z.txt", "zzz");
  write_file(src + "/b/one.txt", "one");
  write_file(src + "/b/inner/two.bin", std::string(3000, '2'));
  write_file(src + "/b.txt", "");
  // The symbolic link must not be archived: seven members remain, and none is named "link".
  fs::create_symlink(src + "/z.txt", src + "/link");
  // A read-only host file becomes attribute 0x01, combined with the archive bit 0x20 as 0x21.
  chmod((src + "/z.txt").c_str(), 0444);

  size_t count = 0;
  const std::string archive = dir.path() + "/tree.ace";
  ASSERT_EQ(ace_create_from_dir(archive, src, AceWriteOptions{}, &count), 0);
  // The seven members are a.dir, b, b/inner, two.bin, one.txt, b.txt and z.txt; the link is not
  // counted.
  EXPECT_EQ(count, 7u);
  AceReadArchive back;
  std::string error;
  ASSERT_EQ(ace_read_back_file(archive, true, back, &error), 0) << error;
  // Each folder is followed at once by its contents, with siblings in name order. So "b\inner"
  // comes before "b.txt", even though a byte-wise sort of full paths would put "b.txt" first.
  const std::vector<std::string> names = {"a.dir", "b", "b\\inner", "b\\inner\\two.bin", "b\\one.txt", "b.txt",
                                          "z.txt"};
  ASSERT_EQ(back.members.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(back.members[i].name, names[i]);
    EXPECT_TRUE(back.members[i].crc_ok);
  }
  EXPECT_EQ(back.members[1].attributes, 0x10u);
  EXPECT_EQ(back.members[3].data, Bytes(3000, '2'));
  EXPECT_EQ(back.members[6].attributes, 0x21u);  // archive + read-only
  // A successful run leaves no ".tmp" file beside the archive.
  EXPECT_FALSE(fs::exists(archive + ".tmp"));
}

// Each failure must return 1 and leave no archive behind.
TEST(AceCreateFromDir, FailuresLeaveNoArchive) {
  TempFolder dir;
  EXPECT_EQ(ace_create_from_dir(dir.path() + "/x.ace", dir.path() + "/missing", AceWriteOptions{}), 1);
  EXPECT_FALSE(fs::exists(dir.path() + "/x.ace"));
  fs::create_directories(dir.path() + "/src");
  write_file(dir.path() + "/src/f", "data");
  EXPECT_EQ(ace_create_from_dir(dir.path() + "/no/such/folder/x.ace", dir.path() + "/src", AceWriteOptions{}), 1);
  // A '\' in a host file name would read as a separator inside the archive, so the whole build is
  // refused and y.ace is never created.
  write_file(dir.path() + "/src/back\\slash", "data");
  EXPECT_EQ(ace_create_from_dir(dir.path() + "/y.ace", dir.path() + "/src", AceWriteOptions{}), 1);
  EXPECT_FALSE(fs::exists(dir.path() + "/y.ace"));
}

TEST(AceWriter, HostFileThatVanishedIsAnError) {
  TempFolder dir;
  write_file(dir.path() + "/f", "data");
  AceWriter w;
  // add_file succeeds while the host file exists. The file is opened only during write(), so
  // removing it in between makes write fail.
  ASSERT_EQ(w.add_file("f", dir.path() + "/f"), 0);
  fs::remove(dir.path() + "/f");
  EXPECT_EQ(w.write(dir.path() + "/a.ace"), 1);
  EXPECT_NE(w.error().find("cannot open"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir.path() + "/a.ace"));
  EXPECT_FALSE(fs::exists(dir.path() + "/a.ace.tmp"));
}

}  // namespace
