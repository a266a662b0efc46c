// CRC register and the code-table builder.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "ace_builder.h"
#include "ace_codes.h"
#include "ace_crc.h"
#include "reference_decoder.h"

TEST(Crc, RawRegisterOfKnownInputs) {
  EXPECT_EQ(crc32_accumulate(ACE_CRC_INIT, "abc", 3), 0xCADBBE3Du);
  EXPECT_EQ(crc32_accumulate(ACE_CRC_INIT, "", 0), 0xFFFFFFFFu);
}

TEST(Crc, EightByteStepsAgreeWithTheByteRule) {
  std::mt19937 rng(7);
  Bytes data(5000);
  for (auto& b : data) b = uint8_t(rng());
  // Lengths and offsets around the 8-byte step, the 16/64-byte folding steps
  // and the 256-byte one (used from 512 bytes on), and runs split in two.
  for (size_t offset : {0, 1, 3, 7}) {
    for (size_t length :
         {0, 1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 80, 127, 128, 129, 255, 511, 512, 513, 767, 1000, 4099}) {
      Bytes slice(data.begin() + long(offset), data.begin() + long(offset + length));
      EXPECT_EQ(crc32_accumulate(ACE_CRC_INIT, slice.data(), slice.size()), raw_crc(slice))
          << offset << "+" << length;
      uint32_t split = crc32_accumulate(ACE_CRC_INIT, slice.data(), length / 3);
      split = crc32_accumulate(split, slice.data() + length / 3, length - length / 3);
      EXPECT_EQ(split, raw_crc(slice));
      // The copying form: the same register, and exactly the bytes copied
      // (the guard bytes around the copy stay as they were).
      Bytes copy(length + 2, 0xA5);
      EXPECT_EQ(crc32_copy(ACE_CRC_INIT, copy.data() + 1, slice.data(), length), raw_crc(slice));
      EXPECT_TRUE(std::equal(slice.begin(), slice.end(), copy.begin() + 1)) << offset << "+" << length;
      EXPECT_EQ(copy.front(), 0xA5);
      EXPECT_EQ(copy.back(), 0xA5);
    }
  }
}

namespace {

// Decodes a code through the table the way the decoder does: the code's bits
// on top, any bits below.
uint16_t lookup(const uint16_t* table, int bits, uint16_t code, int width, uint32_t filler) {
  uint32_t index = (uint32_t(code) << (bits - width)) | (filler & ((1u << (bits - width)) - 1));
  return table[index];
}

}  // namespace

// The decoder builds its tables from sort_code_widths: the nonzero widths
// (and the first entry) must come out in the format's order, which for equal
// widths is what the format's unstable quicksort leaves.
TEST(Codes, SortOrdersNonzeroWidthsExactlyAsTheFormat) {
  // Key sets like real widths (few values, mostly zeros), the full byte range
  // (compared unsigned), runs and ramps, over whole alphabets.
  std::mt19937 rng(23);
  enum Shape { kWidths, kSparse, kBytes, kTwoValues, kAscending, kDescending, kEqual };
  for (int round = 0; round < 3000; ++round) {
    const Shape shape = Shape(round % 7);
    const int last = 1 + int(rng() % 282);
    uint8_t widths[284], expect_keys[284];
    uint16_t expect_syms[283];
    for (int k = 0; k <= last; ++k) {
      switch (shape) {
        case kWidths: widths[k] = uint8_t(rng() % 12); break;
        case kSparse: widths[k] = rng() % 10 < 3 ? uint8_t(1 + rng() % 14) : 0; break;
        case kBytes: widths[k] = uint8_t(rng()); break;
        case kTwoValues: widths[k] = uint8_t(rng() % 2 ? 200 : 7); break;
        case kAscending: widths[k] = uint8_t(k / 20); break;
        case kDescending: widths[k] = uint8_t(20 - k / 20); break;
        case kEqual: widths[k] = 9; break;
      }
      expect_syms[k] = uint16_t(k);
    }
    widths[last + 1] = 0;
    std::copy(widths, widths + 284, expect_keys);
    reference_sort_widths(expect_keys, expect_syms, 0, last);
    const std::vector<uint8_t> original(widths, widths + last + 1);
    AceCodeWork work;
    const int used = sort_code_widths(last, widths, work);
    int nonzero = 0;
    for (int k = 0; k <= last; ++k) nonzero += original[size_t(k)] != 0;
    ASSERT_EQ(used, std::max(nonzero, 1)) << "round " << round;
    for (int k = 0; k <= last && (k == 0 || expect_keys[k] != 0); ++k) {
      ASSERT_EQ(work.sort_symbols[k], expect_syms[k]) << "round " << round << " position " << k;
      ASSERT_EQ(work.sort_keys[k], expect_keys[k]);
    }
    // Every symbol once, its key beside it.
    std::vector<bool> seen(size_t(last) + 1);
    for (int k = 0; k <= last; ++k) {
      ASSERT_FALSE(seen[work.sort_symbols[k]]);
      seen[work.sort_symbols[k]] = true;
      ASSERT_EQ(work.sort_keys[k], original[work.sort_symbols[k]]);
    }
  }
}

TEST(Codes, UnstableOrderOfEqualWidthsIsTheFormats) {
  // Equal widths do not keep their order: these exact positions are what the
  // format's decoders produce, and encoders must match them.
  uint8_t widths[] = {2, 2, 3, 2, 3, 0};
  AceCodeWork work;
  ASSERT_EQ(sort_code_widths(4, widths, work), 5);
  const uint16_t expected[] = {4, 2, 0, 3, 1};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(work.sort_symbols[k], expected[k]) << k;
}

TEST(Codes, AssignedCodesDecodeThroughTheFormatsTable) {
  std::mt19937 rng(5);
  for (int round = 0; round < 100; ++round) {
    // A complete code: split a random number of leaves.
    int last = 1 + int(rng() % 282);
    std::vector<uint8_t> widths(size_t(last) + 2, 0);
    std::vector<int> depth{1, 1};
    while (depth.size() < size_t(last + 1) && depth.size() < 40) {
      size_t i = rng() % depth.size();
      if (depth[i] >= 11) continue;
      depth[i]++;
      depth.push_back(depth[i]);
    }
    std::vector<int> order(size_t(last) + 1);
    for (int k = 0; k <= last; ++k) order[size_t(k)] = k;
    std::shuffle(order.begin(), order.end(), rng);
    for (size_t k = 0; k < depth.size(); ++k) widths[size_t(order[k])] = uint8_t(depth[k]);

    std::vector<uint8_t> for_table = widths, for_codes = widths;
    uint16_t table[2048];
    ASSERT_TRUE(reference_build_table(11, last, for_table.data(), table));
    std::vector<uint16_t> codes(size_t(last) + 1);
    ASSERT_EQ(assign_codes(11, last, for_codes.data(), codes.data()), 0);
    for (int s = 0; s <= last; ++s) {
      if (widths[size_t(s)] == 0) continue;
      EXPECT_EQ(lookup(table, 11, codes[size_t(s)], widths[size_t(s)], rng()), s);
    }
  }
}

TEST(Codes, WidthsThatCannotFormATable) {
  // The decoder refuses a width above its table bits (Decoder tests); widths
  // that oversubscribe the code space lose their longest codes there. An
  // encoder is told about both.
  const struct {
    const char* what;
    std::vector<uint8_t> widths;
    int bits;
  } cases[] = {
      {"width above the table bits", {1, 12, 2}, 11},
      {"width code above 7 bits", {1, 8}, 7},
      {"three codes of one bit", {1, 1, 1}, 11},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> w = c.widths;
    std::vector<uint16_t> codes(w.size());
    EXPECT_EQ(assign_codes(c.bits, int(w.size()) - 1, w.data(), codes.data()), 1) << c.what;
  }
}

TEST(Codes, FewerThanTwoWidths) {
  // One nonzero width, or none: the symbol that sorts first decodes with one
  // bit, code 0, whatever its width was.
  const struct {
    const char* what;
    std::vector<uint8_t> widths;
    int symbol;
  } cases[] = {
      {"one nonzero width", {0, 0, 5, 0}, 2},
      {"no nonzero width", {0, 0, 0}, -1},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> w = c.widths;
    w.push_back(0);
    AceCodeWork work;
    EXPECT_EQ(sort_code_widths(int(c.widths.size()) - 1, w.data(), work), 1) << c.what;
    const int first = work.sort_symbols[0];
    if (c.symbol >= 0) {
      EXPECT_EQ(first, c.symbol) << c.what;
    }
    for (size_t s = 0; s < c.widths.size(); ++s) EXPECT_EQ(w[s], int(s) == first ? 1 : 0) << c.what << " " << s;

    w = c.widths;
    std::vector<uint16_t> codes(w.size(), 99);
    ASSERT_EQ(assign_codes(11, int(w.size()) - 1, w.data(), codes.data()), 0) << c.what;
    EXPECT_EQ(w[size_t(first)], 1) << c.what;
    EXPECT_EQ(codes[size_t(first)], 0) << c.what;
  }
}
