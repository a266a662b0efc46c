// Block headers and the search for the main header.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "ace_builder.h"
#include "info_sink.h"
#include "library_walk.h"

namespace {

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes junk(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t('a' + i % 26);
  return b;
}

const Bytes kContent = {'h', 'e', 'l', 'l', 'o'};

Bytes one_member_archive() { return concat({main_header(), file_block(stored_file("a.txt", kContent))}); }

std::string sink_text;
void capture(const char* format, va_list args) {
  char text[256];
  std::vsnprintf(text, sizeof text, format, args);
  sink_text += text;
}

}  // namespace

TEST(FindArchiveHeader, SignaturePositions) {
  struct Case {
    size_t junk;
    bool found;
    const char* what;
  };
  const Case cases[] = {
      {0, true, "archive starts with its main header"},
      {1014, true, "signature straddles the first 1,024-byte read"},
      {65536 - 14, true, "signature ends at byte 65,536"},
      {65536 - 13, false, "signature ends past byte 65,536"},
      {70000, false, "signature far behind the limit"},
  };
  for (const Case& c : cases) {
    WalkResult r = walk_archive(concat({junk(c.junk), one_member_archive()}));
    EXPECT_EQ(r.found, c.found) << c.what;
    if (c.found) {
      ASSERT_EQ(r.members.size(), 1u) << c.what;
      EXPECT_EQ(r.members[0].output, kContent);
    }
  }
}

TEST(FindArchiveHeader, RejectedCandidateDoesNotMoveTheNext) {
  // A damaged main header with the data-size flag: its "data size" (the
  // signature's first bytes) must not shift where the next candidate is read.
  Bytes fake = main_header(0x0001);
  fake[0] ^= 0xFF;
  WalkResult r = walk_archive(concat({fake, one_member_archive()}));
  ASSERT_TRUE(r.found);
  ASSERT_EQ(r.members.size(), 1u);
  EXPECT_EQ(r.members[0].output, kContent);
}

TEST(FindArchiveHeader, NoHeaderStartsBeforeTheArchive) {
  // The view starts at the signature; the 7 bytes in front of it lie outside
  // the archive and must not be read as its header.
  Bytes file = one_member_archive();
  WalkResult r = walk_archive(file, 7);
  EXPECT_FALSE(r.found);
}

TEST(FindArchiveHeader, FileHeaderIsNoMainHeader) {
  // A file header whose bytes 7..13 spell the signature has a valid CRC but
  // is not a main header.
  FileSpec s = stored_file("x", kContent);
  s.flags = 0x0001;
  Bytes block = file_block(s);
  const char* sig = "**ACE**";
  for (int i = 0; i < 7; ++i) block[size_t(7 + i)] = uint8_t(sig[i]);
  Bytes body(block.begin() + 4, block.end() - long(kContent.size()));
  Bytes fixed = make_block(body);
  EXPECT_FALSE(walk_archive(fixed).found);
}

TEST(ReadBlockHeader, LongHeaderKeepsItsStartAndChecksAllBytes) {
  FileSpec s = stored_file("long.txt", kContent);
  Bytes block = file_block(s);
  Bytes body(block.begin() + 4, block.end() - long(kContent.size()));
  body.resize(2100, 0x5A);  // beyond the 2,039 kept bytes
  Bytes good = concat({main_header(), make_block(body), kContent});
  WalkResult r = walk_archive(good);
  ASSERT_EQ(r.members.size(), 1u);
  EXPECT_EQ(r.members[0].name, "long.txt");
  EXPECT_EQ(r.members[0].output, kContent);

  // A byte beyond the kept ones still counts in the CRC.
  Bytes bad = good;
  bad[main_header().size() + 4 + 2080] ^= 1;
  EXPECT_TRUE(walk_archive(bad).members.empty());
}

TEST(ReadBlockHeader, DamagedHeadersEndTheWalk) {
  FileSpec s = stored_file("a.txt", kContent);
  Bytes block = file_block(s);
  Bytes body(block.begin() + 4, block.end() - long(kContent.size()));
  struct Case {
    const char* what;
    Bytes header;
  };
  Bytes short_body(body.begin(), body.begin() + 20);
  Bytes long_name = body;
  long_name[33 - 4] = 0xB8;  // name length 3000: past the header's end
  long_name[34 - 4] = 0x0B;
  Bytes bad_crc = make_block(body);
  bad_crc[0] ^= 1;
  Bytes empty_body;
  const Case cases[] = {
      {"shorter than the file fields", make_block(short_body)},
      {"name past the kept bytes", make_block(long_name)},
      {"CRC mismatch", bad_crc},
      {"no type byte at all", make_block(empty_body)},
  };
  set_info_sink(capture);
  for (const Case& c : cases) {
    sink_text.clear();
    Bytes archive = concat({main_header(), c.header, kContent, file_block(stored_file("b", kContent))});
    WalkResult r = walk_archive(archive);
    EXPECT_TRUE(r.found) << c.what;
    EXPECT_TRUE(r.members.empty()) << c.what;
    EXPECT_EQ(sink_text, "\nError: archive is broken\n") << c.what;
  }
  set_info_sink(nullptr);
}

TEST(ReadBlockHeader, UnknownBlockIsSkippedWithItsData) {
  Bytes body{7};  // type 7
  put16(body, 0x0001);
  put32(body, 10);
  Bytes archive = concat({main_header(), make_block(body), junk(10), file_block(stored_file("a", kContent))});
  WalkResult r = walk_archive(archive);
  ASSERT_EQ(r.members.size(), 1u);
  EXPECT_EQ(r.members[0].output, kContent);
}

TEST(ReadBlockHeader, TruncatedArchiveEndsQuietly) {
  Bytes archive = one_member_archive();
  for (size_t cut : {size_t(1), size_t(5), size_t(20)}) {
    set_info_sink(capture);
    sink_text.clear();
    Bytes shorter(archive.begin(), archive.end() - long(kContent.size() + cut));
    WalkResult r = walk_archive(shorter);
    EXPECT_TRUE(r.members.empty());
    EXPECT_EQ(sink_text, "");
    set_info_sink(nullptr);
  }
}
