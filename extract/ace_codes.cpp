#include "ace_codes.h"

#include <utility>

namespace {

// The sort works on entries that carry the key above the symbol, so that a
// swap moves one word; comparisons look at the key alone. kOnlyNonzero: the
// order among keys of 0 is left unfinished (a table never reads it).
template <bool kOnlyNonzero>
void sort_packed(uint32_t* e, int left, int right) {
  const uint32_t pivot = e[right] >> 16;
  const uint32_t above = pivot << 16 | 0xFFFF;  // e > above: key > pivot
  const uint32_t below = pivot << 16;           // e < below: key < pivot
  int i = left;
  int j = right;
  do {
    while (e[i] > above) ++i;
    while (e[j] < below) --j;
    if (i <= j) {
      std::swap(e[i], e[j]);
      ++i;
      --j;
    }
  } while (i < j);
  if (left < j) {
    if (left < j - 1)
      sort_packed<kOnlyNonzero>(e, left, j);
    else if ((e[left] >> 16) < (e[j] >> 16))
      std::swap(e[left], e[j]);
  }
  // After a partition on a pivot of 0 the entries from i on are all 0; the
  // first entry is never among them.
  if (kOnlyNonzero && pivot == 0) return;
  if (i < right) {
    if (i < right - 1)
      sort_packed<kOnlyNonzero>(e, i, right);
    else if ((e[i] >> 16) < (e[right] >> 16))
      std::swap(e[i], e[right]);
  }
}

}  // namespace

void ace_sort_widths(uint8_t* keys, uint16_t* symbols, int left, int right) {
  // Partitions of at most ACE_MAX_SYMBOLS entries: the recursion stays shallow.
  uint32_t packed[ACE_MAX_SYMBOLS + 1];
  for (int k = left; k <= right; ++k) packed[k] = static_cast<uint32_t>(keys[k]) << 16 | symbols[k];
  sort_packed<false>(packed, left, right);
  for (int k = left; k <= right; ++k) {
    keys[k] = static_cast<uint8_t>(packed[k] >> 16);
    symbols[k] = static_cast<uint16_t>(packed[k]);
  }
}

int sort_code_widths(int last, uint8_t* widths, AceCodeWork& work) {
  if (last > 0) {
    uint32_t packed[ACE_MAX_SYMBOLS + 1];
    for (int k = 0; k <= last; ++k) packed[k] = static_cast<uint32_t>(widths[k]) << 16 | static_cast<uint32_t>(k);
    sort_packed<true>(packed, 0, last);
    for (int k = 0; k <= last; ++k) {
      work.sort_keys[k] = static_cast<uint8_t>(packed[k] >> 16);
      work.sort_symbols[k] = static_cast<uint16_t>(packed[k]);
    }
  } else {
    work.sort_keys[0] = widths[0];
    work.sort_symbols[0] = 0;
  }
  work.sort_keys[last + 1] = 0;
  int used = 0;
  while (used <= last && work.sort_keys[used] != 0) ++used;
  if (used < 2) {
    widths[work.sort_symbols[0]] = 1;
    if (used == 0) used = 1;
  }
  return used;
}

int build_decoding_table(int table_bits, int last, uint8_t* widths, uint16_t* table, AceCodeWork& work) {
  int used = sort_code_widths(last, widths, work);
  const uint32_t size = 1u << table_bits;
  uint32_t filled = 0;
  for (int j = used - 1; j >= 0 && filled < size; --j) {
    int key = work.sort_keys[j];
    if (key > table_bits) return 1;
    uint32_t span = 1u << (table_bits - key);
    if (filled + span > size) return 1;
    uint16_t symbol = work.sort_symbols[j];
    for (uint32_t e = 0; e < span; ++e) table[filled + e] = symbol;
    filled += span;
  }
  return 0;
}

int assign_codes(int table_bits, int last, uint8_t* widths, uint16_t* codes) {
  AceCodeWork work;
  int used = sort_code_widths(last, widths, work);
  for (int k = 0; k <= last; ++k) codes[k] = 0;
  const uint32_t size = 1u << table_bits;
  uint32_t filled = 0;
  int j = used - 1;
  for (; j >= 0 && filled < size; --j) {
    int key = work.sort_keys[j];
    if (key > table_bits) return 1;
    uint32_t span = 1u << (table_bits - key);
    if (filled + span > size) return 1;
    uint16_t symbol = work.sort_symbols[j];
    // The table position of a code is the code followed by zero bits.
    codes[symbol] = static_cast<uint16_t>(widths[symbol] == 0 ? 0 : filled >> (table_bits - widths[symbol]));
    filled += span;
  }
  // Symbols left over once the table is full would never be decoded.
  return j >= 0 ? 1 : 0;
}
