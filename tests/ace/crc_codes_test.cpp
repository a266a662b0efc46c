// CRC register and the code-table builder.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "ace_builder.h"
#include "ace_codes.h"
#include "ace_crc.h"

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

TEST(Codes, SortIsDescendingPermutation) {
  std::mt19937 rng(11);
  for (int round = 0; round < 200; ++round) {
    int last = int(rng() % 283);
    uint8_t keys[284];
    uint16_t symbols[283];
    int histogram[16] = {};
    for (int k = 0; k <= last; ++k) {
      keys[k] = uint8_t(rng() % 12);
      histogram[keys[k]]++;
      symbols[k] = uint16_t(k);
    }
    uint8_t original[284];
    std::copy(keys, keys + last + 1, original);
    keys[last + 1] = 0;
    if (last > 0) ace_sort_widths(keys, symbols, 0, last);
    std::vector<bool> seen(size_t(last) + 1);
    for (int k = 0; k <= last; ++k) {
      if (k > 0) {
        EXPECT_GE(keys[k - 1], keys[k]);
      }
      EXPECT_EQ(keys[k], original[symbols[k]]);  // keys moved with their symbols
      EXPECT_FALSE(seen[symbols[k]]);
      seen[symbols[k]] = true;
    }
  }
}

namespace {

// The format's sort, element by element, as the format states it.
void plain_sort(uint8_t* keys, uint16_t* syms, int left, int right) {
  auto swap = [&](int a, int b) {
    std::swap(keys[a], keys[b]);
    std::swap(syms[a], syms[b]);
  };
  uint8_t pivot = keys[right];
  int i = left, j = right;
  do {
    while (keys[i] > pivot) i++;
    while (keys[j] < pivot) j--;
    if (i <= j) swap(i++, j--);
  } while (i < j);
  if (left < j) {
    if (left < j - 1)
      plain_sort(keys, syms, left, j);
    else if (keys[left] < keys[j])
      swap(left, j);
  }
  if (i < right) {
    if (i < right - 1)
      plain_sort(keys, syms, i, right);
    else if (keys[i] < keys[right])
      swap(i, right);
  }
}

}  // namespace

TEST(Codes, SortOrdersEqualKeysExactlyAsTheFormat) {
  // Key sets like real widths (few values, mostly zeros), the full byte range
  // (compared unsigned), runs and ramps, over whole alphabets and sub-ranges.
  std::mt19937 rng(23);
  enum Shape { kWidths, kSparse, kBytes, kTwoValues, kAscending, kDescending, kEqual };
  for (int round = 0; round < 3000; ++round) {
    const Shape shape = Shape(round % 7);
    const int right = 1 + int(rng() % 282);
    const int left = round % 5 == 0 ? int(rng() % uint32_t(right)) : 0;
    uint8_t keys[284], expect_keys[284];
    uint16_t syms[283], expect_syms[283];
    for (int k = 0; k <= right; ++k) {
      switch (shape) {
        case kWidths: keys[k] = uint8_t(rng() % 12); break;
        case kSparse: keys[k] = rng() % 10 < 3 ? uint8_t(1 + rng() % 14) : 0; break;
        case kBytes: keys[k] = uint8_t(rng()); break;
        case kTwoValues: keys[k] = uint8_t(rng() % 2 ? 200 : 7); break;
        case kAscending: keys[k] = uint8_t(k / 20); break;
        case kDescending: keys[k] = uint8_t(20 - k / 20); break;
        case kEqual: keys[k] = 9; break;
      }
      syms[k] = uint16_t(k);
    }
    keys[right + 1] = 0;
    std::copy(keys, keys + 284, expect_keys);
    std::copy(syms, syms + 283, expect_syms);
    plain_sort(expect_keys, expect_syms, left, right);
    if (left == 0) {
      // The table builder's sort: the same order for every nonzero width
      // and for the first entry.
      uint8_t widths[284];
      std::copy(keys, keys + 284, widths);
      AceCodeWork work;
      sort_code_widths(right, widths, work);
      for (int k = 0; k <= right && (k == 0 || expect_keys[k] != 0); ++k) {
        ASSERT_EQ(work.sort_symbols[k], expect_syms[k]) << "round " << round << " position " << k;
        ASSERT_EQ(work.sort_keys[k], expect_keys[k]);
      }
    }
    ace_sort_widths(keys, syms, left, right);
    for (int k = left; k <= right; ++k) {
      ASSERT_EQ(syms[k], expect_syms[k]) << "round " << round << " position " << k;
      ASSERT_EQ(keys[k], expect_keys[k]);
    }
  }
}

TEST(Codes, UnstableOrderOfEqualWidthsIsTheFormats) {
  // Equal keys do not keep their order: these exact positions are what the
  // format's decoders produce, and encoders must match them.
  uint8_t keys[] = {2, 2, 3, 2, 3, 0};
  uint16_t symbols[] = {0, 1, 2, 3, 4};
  ace_sort_widths(keys, symbols, 0, 4);
  const uint16_t expected[] = {4, 2, 0, 3, 1};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(symbols[k], expected[k]) << k;
}

TEST(Codes, AssignedCodesDecodeThroughTheTable) {
  std::mt19937 rng(5);
  for (int round = 0; round < 100; ++round) {
    // A complete code: split a random number of leaves.
    int last = 1 + int(rng() % 282);
    std::vector<uint8_t> widths(size_t(last) + 1, 0);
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
    AceCodeWork work;
    ASSERT_EQ(build_decoding_table(11, last, for_table.data(), table, work), 0);
    std::vector<uint16_t> codes(size_t(last) + 1);
    ASSERT_EQ(assign_codes(11, last, for_codes.data(), codes.data()), 0);
    for (int s = 0; s <= last; ++s) {
      if (widths[size_t(s)] == 0) continue;
      EXPECT_EQ(lookup(table, 11, codes[size_t(s)], widths[size_t(s)], rng()), s);
    }
  }
}

TEST(Codes, TablesThatCannotBeBuilt) {
  // The decoder refuses only a width above its table bits that it reaches;
  // widths that oversubscribe the code space just lose their longest codes.
  // An encoder is told about both.
  struct Case {
    const char* what;
    std::vector<uint8_t> widths;
    int bits;
    int build_result;
  };
  const Case cases[] = {
      {"width above the table bits", {1, 12, 2}, 11, 1},
      {"width code above 7 bits", {1, 8}, 7, 1},
      {"three codes of one bit", {1, 1, 1}, 11, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> w = c.widths;
    uint16_t table[2048] = {};
    AceCodeWork work;
    EXPECT_EQ(build_decoding_table(c.bits, int(w.size()) - 1, w.data(), table, work), c.build_result) << c.what;
    std::vector<uint16_t> codes(w.size());
    w = c.widths;
    EXPECT_EQ(assign_codes(c.bits, int(w.size()) - 1, w.data(), codes.data()), 1) << c.what;
  }
}

TEST(Codes, FewerThanTwoWidths) {
  uint16_t table[2048];
  AceCodeWork work;
  // One nonzero width: that symbol decodes with one bit.
  std::vector<uint8_t> one{0, 0, 1, 0};
  std::fill(table, table + 2048, 99);
  ASSERT_EQ(build_decoding_table(11, 3, one.data(), table, work), 0);
  EXPECT_EQ(one[2], 1);
  for (int e = 0; e < 1024; ++e) ASSERT_EQ(table[e], 2);
  EXPECT_EQ(table[1024], 99);  // entries past the filled part keep what they held

  // None: the whole table decodes to the symbol that sorts first.
  std::vector<uint8_t> none{0, 0, 0};
  ASSERT_EQ(build_decoding_table(11, 2, none.data(), table, work), 0);
  int symbol = table[0];
  EXPECT_EQ(none[size_t(symbol)], 1);
  for (int e = 0; e < 2048; ++e) ASSERT_EQ(table[e], symbol);
}
