// The encoder's pieces: bit order, code widths, and hand-made block
// sequences that the decoder must read back.
#include <gtest/gtest.h>

#include <algorithm>

#include "ace_crc.h"
#include "bit_writer.h"
#include "block_writer.h"
#include "code_widths.h"
#include "pack_test_util.h"
#include "width_search.h"
#include "width_table.h"

namespace {

TEST(BitWriter, FillsWordsFromTheTopAndStoresThemLittleEndian) {
  Bytes out;
  BitWriter bits(out);
  bits.put(0x5, 3);         // 101
  bits.put(0x1FFFF, 17);    // 17 ones
  bits.put(0x0, 12);        // word complete: 1011 1111 1111 1111 1111 0000 0000 0000
  bits.put(0xABCDEF01, 32);
  bits.put(0x3, 2);         // 11, padded with zeros
  bits.finish();
  const Bytes expected = {0x00, 0xF0, 0xFF, 0xBF, 0x01, 0xEF, 0xCD, 0xAB, 0x00, 0x00, 0x00, 0xC0};
  EXPECT_EQ(out, expected);
}

double kraft(const uint8_t* widths, int n) {
  double sum = 0;
  for (int s = 0; s < n; ++s)
    if (widths[s]) sum += 1.0 / static_cast<double>(1u << widths[s]);
  return sum;
}

TEST(CodeWidths, StayWithinTheLimitAndFormACompleteCode) {
  struct Case {
    const char* what;
    std::vector<uint32_t> freq;
    int limit;
  };
  std::vector<uint32_t> fibonacci(40);
  fibonacci[0] = fibonacci[1] = 1;
  for (size_t i = 2; i < fibonacci.size(); ++i) fibonacci[i] = fibonacci[i - 1] + fibonacci[i - 2];
  std::vector<uint32_t> sparse(283, 0);
  sparse[7] = 1000;
  sparse[282] = 1;
  const std::vector<Case> cases = {
      {"uniform", std::vector<uint32_t>(283, 5), 11},
      {"fibonacci, main limit", fibonacci, 11},
      {"fibonacci, width-code limit", std::vector<uint32_t>(fibonacci.begin(), fibonacci.begin() + 16), 7},
      {"two symbols far apart", sparse, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> widths(c.freq.size());
    build_code_widths(c.freq.data(), static_cast<int>(c.freq.size()), c.limit, widths.data());
    for (size_t s = 0; s < c.freq.size(); ++s) {
      EXPECT_LE(widths[s], c.limit);
      EXPECT_EQ(widths[s] != 0, c.freq[s] != 0);
    }
    EXPECT_DOUBLE_EQ(kraft(widths.data(), static_cast<int>(widths.size())), 1.0);
  }
}

TEST(CodeWidths, LoneSymbolGetsOneBit) {
  std::vector<uint32_t> freq(256, 0);
  freq[200] = 9;
  std::vector<uint8_t> widths(256);
  build_code_widths(freq.data(), 256, 11, widths.data());
  EXPECT_EQ(widths[200], 1);
  EXPECT_EQ(std::count(widths.begin(), widths.end(), 0), 255);
}

struct BlockStream {
  size_t bytes = 0;
  int blocks = 0;
};

// Widths searched for data and table together: still a valid code (every
// used symbol has a width within 11 bits, the code space is not overfilled),
// never dearer than the Huffman widths they start from, and cheaper where
// the table is a large share (a small block's scattered lengths, where
// giving the gaps a width smooths the table).
TEST(CodeWidths, SearchedWidthsStayValidAndCostNoMore) {
  struct Case {
    const char* what;
    std::vector<uint32_t> freq;
    bool cheaper;
  };
  std::vector<uint32_t> scattered(LENGTH_SYMBOLS, 0);
  for (int l = 0; l < 60; l += 1 + l % 3) scattered[l] = 1 + (l < 8 ? 20 - 2 * l : l % 4);
  std::vector<uint32_t> text(MAIN_SYMBOLS, 0);
  for (int c = 32; c < 127; ++c) text[c] = 1 + (c * 37) % 200;
  for (int s = FIRST_REPEAT_SYMBOL; s < MAIN_SYMBOLS - 4; ++s) text[s] = 5 + (s * 13) % 40;
  std::vector<uint32_t> few(LENGTH_SYMBOLS, 0);
  few[0] = 5;
  few[1] = 3;
  few[2] = 1;
  const Case cases[] = {
      {"scattered lengths", scattered, true},
      {"text literals and matches", text, false},
      {"three symbols", few, false},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.freq.size());
    std::vector<uint8_t> huffman(n), searched(n);
    build_code_widths(c.freq.data(), n, TABLE_BITS, huffman.data());
    tune_code_widths(c.freq.data(), n, huffman.data());
    searched = huffman;
    search_code_widths(c.freq.data(), n, searched.data());
    auto cost = [&](const std::vector<uint8_t>& w) {
      uint64_t bits = code_widths_cost(w.data(), n);
      for (int s = 0; s < n; ++s) bits += static_cast<uint64_t>(c.freq[s]) * w[s];
      return bits;
    };
    for (int s = 0; s < n; ++s) {
      if (c.freq[s]) {
        EXPECT_GT(searched[s], 0) << c.what << " symbol " << s;
      }
      EXPECT_LE(searched[s], TABLE_BITS) << c.what;
    }
    EXPECT_LE(kraft(searched.data(), n), 1.0) << c.what;
    EXPECT_LE(cost(searched), cost(huffman)) << c.what;
    if (c.cheaper) {
      EXPECT_LT(cost(searched), cost(huffman)) << c.what;
    }
  }
}

// Runs hand-made blocks through the decoder and returns the bytes.
Bytes decode_blocks(void (*make)(BlockWriter&), const Bytes& expected, int block_symbols = MAX_BLOCK_SYMBOLS,
                    BlockStream* written = nullptr) {
  Bytes stream;
  BitWriter bits(stream);
  BlockWriter blocks(bits, block_symbols);
  make(blocks);
  blocks.flush();
  bits.finish();
  if (written) *written = {stream.size(), blocks.blocks_written()};
  const uint32_t crc = crc32_accumulate(0xFFFFFFFFu, expected.data(), expected.size());
  const Bytes archive = archive_of_stream(stream, static_cast<uint32_t>(expected.size()), crc);
  AceReadArchive back;
  std::string error;
  EXPECT_EQ(ace_read_back(archive.data(), archive.size(), true, back, &error), 0) << error;
  EXPECT_EQ(back.members.size(), 1u);
  if (back.members.empty()) return {};
  EXPECT_TRUE(back.members[0].crc_ok);
  return back.members[0].data;
}

TEST(BlockWriter, BlocksWithLoneSymbolsAndAnEmptyLengthTable) {
  // Block 1: one literal symbol and no matches at all; block 2: one repeat
  // symbol with one length (distance value 0 repeats the last byte).
  Bytes expected(5 + 3 * 100, 'q');
  auto make = [](BlockWriter& b) {
    for (int i = 0; i < 5; ++i) b.literal('q');
    b.flush();
    for (int i = 0; i < 3; ++i) b.repeat(0, 100);
  };
  EXPECT_EQ(decode_blocks(make, expected), expected);
}

TEST(BlockWriter, FullBlocksSplitAtTheSymbolLimit) {
  Bytes expected;
  for (int i = 0; i < MAX_BLOCK_SYMBOLS + 300; ++i) expected.push_back(static_cast<uint8_t>("ab"[i % 2]));
  for (int i = 0; i < 40; ++i) expected.push_back(expected[expected.size() - 259]);  // a far-ish copy
  auto make = [](BlockWriter& b) {
    for (int i = 0; i < MAX_BLOCK_SYMBOLS + 300; ++i) b.literal(static_cast<uint8_t>("ab"[i % 2]));
    b.distance(258, 40);  // copy distance 259, length base 3
  };
  EXPECT_EQ(decode_blocks(make, expected), expected);
}

TEST(BlockWriter, RepeatCacheFollowsTheDecoder) {
  // Distances 10, 20, 30, 40 are pushed; then repeats pick positions 3, 2
  // and 1 (base 3, 3 and 2) and must find the same distances the encoder
  // meant.
  Bytes expected = random_bytes(64, 3);
  auto copy = [&](uint32_t distance, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) expected.push_back(expected[expected.size() - distance]);
  };
  copy(10, 5);
  copy(20, 5);
  copy(30, 5);
  copy(40, 5);
  copy(10, 3);  // position 3 -> front: 10 40 30 20
  copy(30, 3);  // position 2 -> front: 30 10 40 20
  copy(10, 2);  // position 1 -> front: 10 30 40 20
  copy(10, 2);  // position 0
  auto make = [](BlockWriter& b) {
    const Bytes head = random_bytes(64, 3);
    for (uint8_t c : head) b.literal(c);
    b.distance(9, 5);
    b.distance(19, 5);
    b.distance(29, 5);
    b.distance(39, 5);
    b.repeat(3, 3);
    b.repeat(2, 3);
    b.repeat(1, 2);
    b.repeat(0, 2);
  };
  EXPECT_EQ(decode_blocks(make, expected), expected);
}

// Chosen boundaries: a block ends where the statistics change (two blocks
// cost less than fixed blocks mixing both halves), and a long stream of one
// symbol is cut into blocks the 15-bit count can hold.
TEST(BlockWriter, ChosenBoundariesFollowTheStatisticsWithinTheLimit) {
  constexpr int HALF = 30000;
  auto two_halves = [](int i) { return static_cast<uint8_t>(i < HALF ? "ab"[i % 2] : 40 + (i * 7) % 200); };
  Bytes halves;
  for (int i = 0; i < 2 * HALF; ++i) halves.push_back(two_halves(i));
  auto make_halves = [](BlockWriter& b) {
    for (int i = 0; i < 2 * HALF; ++i)
      b.literal(static_cast<uint8_t>(i < HALF ? "ab"[i % 2] : 40 + (i * 7) % 200));
  };
  BlockStream fixed, chosen;
  EXPECT_EQ(decode_blocks(make_halves, halves, MAX_BLOCK_SYMBOLS, &fixed), halves);
  EXPECT_EQ(decode_blocks(make_halves, halves, CHOSEN_BLOCKS, &chosen), halves);
  EXPECT_LT(chosen.bytes + 1000, fixed.bytes) << chosen.blocks << " blocks";

  const Bytes same(100000, 'z');
  auto make_same = [](BlockWriter& b) {
    for (int i = 0; i < 100000; ++i) b.literal('z');
  };
  EXPECT_EQ(decode_blocks(make_same, same, CHOSEN_BLOCKS, &chosen), same);
  EXPECT_GE(chosen.blocks, 4);
}

}  // namespace
