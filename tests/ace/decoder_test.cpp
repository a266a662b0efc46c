// The decompressor: real archives, the format's edge cases, damaged data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "ace_builder.h"
#include "ace_codes.h"
#include "extract_errors.h"
#include "library_walk.h"
#include "lz_decoder.h"
#include "state.h"

namespace {

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes random_bytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = uint8_t(rng() % 7 + 'a');  // few distinct bytes: matches show up
  return b;
}

std::vector<LzOp> literals(const Bytes& bytes) {
  std::vector<LzOp> ops;
  for (uint8_t b : bytes) ops.push_back(lit(b));
  return ops;
}

// One LZ77 member built from blocks of ops, decoded in a one-member archive.
WalkedMember decode_ops(const std::vector<std::vector<LzOp>>& blocks, long block_size_override = -1) {
  Bytes content = lz_model(blocks);
  Bytes archive = concat({main_header(), file_block(lz_file("m", lz_stream(blocks, block_size_override), content))});
  WalkResult r = walk_archive(archive);
  EXPECT_EQ(r.members.size(), 1u);
  return r.members.empty() ? WalkedMember{} : r.members[0];
}

void expect_decodes(const std::vector<std::vector<LzOp>>& blocks, const char* what) {
  WalkedMember m = decode_ops(blocks);
  Bytes expected = lz_model(blocks);
  EXPECT_EQ(m.output.size(), expected.size()) << what;
  EXPECT_TRUE(m.output == expected) << what;
  EXPECT_EQ(m.crc, raw_crc(expected)) << what;
}

// An archive of a stored member `first` and an LZ member made of `blocks`
// whose matches may reach back into it (main header flags `flags`), walked.
WalkResult walk_after_stored(uint16_t flags, const Bytes& first, const std::vector<std::vector<LzOp>>& blocks,
                             const Bytes& second) {
  return walk_archive(concat({main_header(flags), file_block(stored_file("first", first)),
                              file_block(lz_file("second", lz_stream(blocks), second))}));
}

}  // namespace

class Samples : public ::testing::TestWithParam<const char*> {};

TEST_P(Samples, DecodeToTheExpectedFiles) {
  std::string path = sample_path(GetParam());
  if (path.empty()) GTEST_SKIP() << "../shared/ace-samples is absent; real archives not checked";
  WalkResult r = walk_archive(file_bytes(path));
  ASSERT_TRUE(r.found);
  ASSERT_EQ(r.members.size(), 5u);
  int files = 0;
  for (const WalkedMember& m : r.members) {
    EXPECT_EQ(m.crc, m.stored_crc) << m.name;
    if (m.attributes & 0x10) {
      EXPECT_TRUE(m.output.empty());
      continue;
    }
    std::string relative = m.name;
    for (char& c : relative)
      if (c == '\\') c = '/';
    Bytes expected = file_bytes(sample_path("expected/" + relative));
    EXPECT_TRUE(m.output == expected) << m.name;
    for (int n : m.chunk_sizes) EXPECT_LE(n, 1789 + 258);
    ++files;
  }
  EXPECT_EQ(files, 3);
}

INSTANTIATE_TEST_SUITE_P(RealArchives, Samples, ::testing::Values("method1.ace", "method1-solid.ace"));

TEST(Decoder, StreamsOfTheFormat) {
  Bytes text = random_bytes(9000, 1);
  // New distances at the length-base boundaries, then the repeat cache.
  std::vector<LzOp> bases = literals(text);
  for (uint32_t d : {0u, 1u, 2u, 255u, 256u, 8191u, 8192u}) {
    const uint32_t base = d <= 255 ? 2 : d <= 8191 ? 3 : 4;
    bases.push_back(match(d, base));
    bases.push_back(match(d, base + 255));
  }
  std::vector<LzOp> cache = literals(Bytes(text.begin(), text.begin() + 600));
  for (uint32_t d : {10u, 300u, 20u, 500u}) cache.push_back(match(d, 5));
  for (uint32_t slot : {0u, 1u, 1u, 3u, 2u, 3u, 0u, 2u}) cache.push_back(rep(slot, slot <= 1 ? 2 : 3));
  cache.push_back(rep(0, 257));
  cache.push_back(rep(2, 258));

  struct Case {
    const char* what;
    std::vector<std::vector<LzOp>> blocks;
  };
  const Case cases[] = {
      {"literals only", {literals(text)}},
      {"a block of one symbol", {std::vector<LzOp>(100, lit('q'))}},
      {"length bases", {bases}},
      {"repeat-distance cache", {cache}},
      {"several blocks, tables change", {literals(Bytes(text.begin(), text.begin() + 50)), {match(3, 20), lit('z')},
                                          {rep(0, 200), match(40, 257)}}},
      {"overlapping match repeats bytes", {{lit('a'), lit('b'), match(1, 257), match(0, 100)}}},
  };
  for (const Case& c : cases) expect_decodes(c.blocks, c.what);
}

TEST(Decoder, RepeatCacheOrder) {
  // Distances 3 then 7; slot 1 swaps the two most recent, slot 0 keeps them.
  std::vector<std::vector<LzOp>> blocks = {{lit('a'), lit('b'), lit('c'), lit('d'), lit('e'), lit('f'), lit('g'),
                                            lit('h'), match(2, 2), match(6, 2), rep(1, 2), rep(1, 2), rep(0, 2)}};
  const std::string text = "abcdefghfgdegdhfgd";
  Bytes expected(text.begin(), text.end());
  EXPECT_EQ(lz_model(blocks), expected);
  EXPECT_EQ(decode_ops(blocks).output, expected);
}

TEST(Decoder, BlockSizeZeroLastsAnother65535Symbols) {
  Bytes text = random_bytes(3000, 2);
  std::vector<std::vector<LzOp>> blocks = {literals(text)};
  WalkedMember m = decode_ops(blocks, 0);
  EXPECT_TRUE(m.output == text);
}

TEST(Decoder, ChunksStayWithinTheBuffer) {
  std::vector<LzOp> ops = {lit('x')};
  for (int i = 0; i < 200; ++i) ops.push_back(match(0, 257));
  WalkedMember m = decode_ops({ops});
  EXPECT_EQ(m.output.size(), 1u + 200u * 257u);
  for (size_t i = 0; i + 1 < m.chunk_sizes.size(); ++i) {
    EXPECT_GE(m.chunk_sizes[i], 1789);
    EXPECT_LE(m.chunk_sizes[i], 1789 + 258);
  }
}

TEST(Decoder, WindowWrapsInALongMember) {
  // 1.2 MiB from a 4 KiB seed: matches run across the window's end.
  Bytes seed = random_bytes(4096, 3);
  std::vector<LzOp> ops = literals(seed);
  size_t produced = seed.size();
  while (produced < 1200000) {
    ops.push_back(match(4095 - uint32_t(produced % 7), 258));
    produced += 258;
  }
  std::vector<std::vector<LzOp>> blocks;
  for (size_t i = 0; i < ops.size(); i += 30000)
    blocks.emplace_back(ops.begin() + long(i), ops.begin() + long(std::min(ops.size(), i + 30000)));
  expect_decodes(blocks, "1.2 MiB member");
}

TEST(Decoder, SolidWindowCarriesAcrossMembersAndItsEnd) {
  // A stored member fills the window almost to its end; the next member's
  // literals cross the end and its matches reach back into the first member.
  Bytes first = random_bytes((1u << 20) - 100, 4);
  std::vector<std::vector<LzOp>> blocks = {literals(random_bytes(300, 5))};
  blocks[0].push_back(match(250, 200));                     // source and destination across the end
  blocks[0].push_back(match(uint32_t(first.size()), 259));  // back into the first member
  Bytes second = lz_model(blocks, first);
  WalkResult r = walk_after_stored(0x8000, first, blocks, second);
  ASSERT_EQ(r.members.size(), 2u);
  EXPECT_TRUE(r.members[0].output == first);
  EXPECT_TRUE(r.members[1].output == second);
  EXPECT_EQ(r.members[1].crc, raw_crc(second));

  // Not solid: the second member starts with a fresh window position and
  // cannot reach the first member's bytes.
  r = walk_after_stored(0, first, blocks, second);
  ASSERT_EQ(r.members.size(), 2u);
  EXPECT_NE(r.members[1].crc, r.members[1].stored_crc);
}

TEST(Decoder, DistancesNearTheWindowSize) {
  // After a full lap of the window, sources a window back lie just ahead of
  // the destination, overlapping it.
  Bytes first = random_bytes((1u << 20) + 1000, 8);
  std::vector<std::vector<LzOp>> blocks = {{match((1u << 20) - 1, 259), match((1u << 20) - 6, 259),
                                            match((1u << 20) - 20, 40), lit('x'), match((1u << 20) - 3, 7),
                                            match((1u << 20) - 17, 100), rep(1, 12),
                                            // a source a lap back, just far enough ahead for whole pieces,
                                            // then the oldest bytes right behind that copy
                                            match((1u << 20) - 133, 100), match((1u << 20) - 1, 40),
                                            match((1u << 20) - 121, 100), match((1u << 20) - 400, 77),
                                            match((1u << 20) - 2, 30)}};
  Bytes second = lz_model(blocks, first);
  WalkResult r = walk_after_stored(0x8000, first, blocks, second);
  ASSERT_EQ(r.members.size(), 2u);
  EXPECT_TRUE(r.members[1].output == second);
}

TEST(Decoder, ChunksFitTheSmallestWindow) {
  // With memory short the window may be 1 KiB, less than a chunk: each chunk
  // must still be copied out before the window wraps over its start.
  std::mt19937 rng(5);
  std::vector<LzOp> ops;
  size_t history = 0;
  while (history < 6000) {
    if (history < 4 || rng() % 3 == 0) {
      ops.push_back(lit(uint8_t(rng())));
      history += 1;
    } else {
      const uint32_t length = 3 + rng() % 40;
      ops.push_back(match(rng() % uint32_t(std::min<size_t>(history, 1000)), length));
      history += length;
    }
  }
  const Bytes content = lz_model({ops});
  FileSpec member = lz_file("small", lz_stream({ops}), content);
  member.parameter = 0;  // a 1 KiB dictionary
  WalkResult r = walk_archive(concat({main_header(), file_block(member)}), 0, SIZE_MAX, 10);
  ASSERT_EQ(r.members.size(), 1u);
  EXPECT_TRUE(r.members[0].output == content);
  EXPECT_EQ(r.members[0].crc, r.members[0].stored_crc);
  for (int n : r.members[0].chunk_sizes) EXPECT_LE(n, 1024);
}

TEST(Decoder, MatchPastTheMembersEndIsCut) {
  // The stream says 60 bytes; the header says 30. The solid window then holds
  // exactly what was produced, so the next member's match sees those bytes.
  std::vector<std::vector<LzOp>> ops = {{lit('a'), lit('b'), lit('c'), match(2, 57)}};
  Bytes full = lz_model(ops);
  FileSpec first = lz_file("first", lz_stream(ops), Bytes(full.begin(), full.begin() + 30));
  std::vector<std::vector<LzOp>> next_ops = {{match(0, 4)}};
  Bytes history(full.begin(), full.begin() + 30);
  Bytes second = lz_model(next_ops, history);
  Bytes archive =
      concat({main_header(0x8000), file_block(first), file_block(lz_file("second", lz_stream(next_ops), second))});
  WalkResult r = walk_archive(archive);
  ASSERT_EQ(r.members.size(), 2u);
  EXPECT_EQ(r.members[0].output, history);
  EXPECT_EQ(r.members[0].crc, r.members[0].stored_crc);
  EXPECT_EQ(r.members[1].output, second);
}

TEST(Decoder, StoredMembers) {
  Bytes content = random_bytes(5000, 6);
  // Packed size above the unpacked size: only the unpacked size comes out,
  // and the next member is still read from its own place.
  FileSpec longer = stored_file("longer", content);
  longer.unpacked = 1000;
  longer.crc = raw_crc(Bytes(content.begin(), content.begin() + 1000));
  FileSpec empty = stored_file("empty", {});
  Bytes archive = concat({main_header(), file_block(longer), file_block(empty), file_block(stored_file("s", content))});
  WalkResult r = walk_archive(archive);
  ASSERT_EQ(r.members.size(), 3u);
  EXPECT_EQ(r.members[0].output.size(), 1000u);
  EXPECT_EQ(r.members[0].crc, r.members[0].stored_crc);
  EXPECT_TRUE(r.members[1].output.empty());
  EXPECT_EQ(r.members[1].crc, 0xFFFFFFFFu);
  EXPECT_TRUE(r.members[2].output == content);
}

TEST(Decoder, DamagedStreamsKeepTheirLengthAndFailTheCrc) {
  Bytes text = random_bytes(20000, 7);
  std::vector<std::vector<LzOp>> blocks = {literals(text)};
  blocks[0].push_back(match(100, 257));
  Bytes content = lz_model(blocks);
  Bytes stream = lz_stream(blocks);

  // Main-table widths above the table bits: two raw widths of 1 plus an
  // offset of 11 make two 12-bit codes.
  uint8_t wcw[3] = {2, 2, 2};
  uint16_t wcodes[3];
  assign_codes(7, 2, wcw, wcodes);
  BitWriter w;
  w.put(1, 9);   // last = 1
  w.put(11, 4);  // offset
  w.put(2, 4);   // count = 2
  for (int i = 0; i <= 2; ++i) w.put(2, 3);
  w.put(wcodes[1], 2);
  w.put(wcodes[0], 2);

  struct Case {
    const char* what;
    Bytes data;
    bool truncate_file;
  };
  const Case cases[] = {
      {"data area cut short", Bytes(stream.begin(), stream.begin() + long(stream.size() / 2)), false},
      {"archive ends inside the data", stream, true},
      {"widths above the table bits", w.finish(), false},
      {"flipped bits", [&] {
         Bytes b = stream;
         b[b.size() / 3] ^= 0x10;
         return b;
       }(), false},
  };
  for (const Case& c : cases) {
    FileSpec member = lz_file("m", c.data, content);
    Bytes archive = concat({main_header(), file_block(member)});
    if (c.truncate_file) archive.erase(archive.end() - static_cast<long>(stream.size() / 2), archive.end());
    WalkResult r = walk_archive(archive);
    ASSERT_EQ(r.members.size(), 1u) << c.what;
    EXPECT_EQ(r.members[0].output.size(), content.size()) << c.what;
    EXPECT_NE(r.members[0].crc, r.members[0].stored_crc) << c.what;
    EXPECT_EQ(r.extract_error, 0) << c.what;
  }
  // The refused table ends the first chunk at its target, with what the
  // (fresh, zeroed) window holds there.
  WalkResult r = walk_archive(concat({main_header(), file_block(lz_file("m", cases[2].data, content))}));
  ASSERT_FALSE(r.members.empty());
  ASSERT_FALSE(r.members[0].chunk_sizes.empty());
  EXPECT_EQ(r.members[0].chunk_sizes[0], 1789);
  EXPECT_EQ(std::count(r.members[0].output.begin(), r.members[0].output.begin() + 1789, 0), 1789);
}

TEST(Decoder, AWindowTakenAgainIsZeroedLikeAFreshOne) {
  // A released full window is kept for the process's next extraction: what
  // the last one left in it must not show through a distance before the
  // first byte.
  ASSERT_EQ(allocate_window(), 0);
  const size_t size = size_t{1} << lz_decoder.window_bits;
  uint8_t* const used = lz_decoder.window;
  std::memset(used, 0xA5, size);
  release_window();
  ASSERT_EQ(allocate_window(), 0);
  if (lz_decoder.window_mapping != 0) {
    EXPECT_EQ(lz_decoder.window, used) << "the kept window was not taken";
  }
  EXPECT_EQ(static_cast<size_t>(std::count(lz_decoder.window, lz_decoder.window + size, 0)), size);
  release_window();
}

TEST(Decoder, MembersItCannotDecode) {
  Bytes content = {'x', 'y'};
  FileSpec encrypted = stored_file("secret", content);
  encrypted.flags |= 0x4000;
  FileSpec unknown = stored_file("method5", content);
  unknown.method = 5;
  FileSpec big_dictionary = lz_file("big", lz_stream({{lit('x'), lit('y')}}), content);
  big_dictionary.parameter = 11;  // 2 MiB dictionary
  struct Case {
    const char* what;
    FileSpec member;
    int error;
  };
  const Case cases[] = {
      {"password", encrypted, EXTRACT_UNSUPPORTED},
      {"unknown method", unknown, EXTRACT_UNSUPPORTED},
      {"dictionary above the window", big_dictionary, EXTRACT_NO_MEMORY},
  };
  for (const Case& c : cases) {
    install_state = INSTALL_RUNNING;
    WalkResult r = walk_archive(concat({main_header(), file_block(c.member), file_block(stored_file("next", content))}));
    EXPECT_EQ(r.extract_error, c.error) << c.what;
    EXPECT_EQ(install_state, INSTALL_ABORTED) << c.what;  // the error box was shown
    for (const WalkedMember& m : r.members) EXPECT_TRUE(m.output.empty()) << c.what;
  }
  reset_shared_state();
}
