#include "ace_codes.h"

#include <vector>

namespace {

void swap_entries(uint8_t* keys, uint16_t* symbols, int a, int b) {
  uint8_t k = keys[a];
  keys[a] = keys[b];
  keys[b] = k;
  uint16_t s = symbols[a];
  symbols[a] = symbols[b];
  symbols[b] = s;
}

// Sorts 0..last and counts the leading nonzero keys; applies the lone-symbol
// rule to widths. Returns the number of entries the table is built from.
int sort_and_count(int last, uint8_t* widths, AceCodeWork& work) {
  for (int k = 0; k <= last; ++k) work.sort_keys[k] = widths[k];
  work.sort_keys[last + 1] = 0;
  if (last > 0) {
    for (int k = 0; k <= last; ++k) work.sort_symbols[k] = static_cast<uint16_t>(k);
    ace_sort_widths(work.sort_keys, work.sort_symbols, 0, last);
  } else {
    work.sort_symbols[0] = 0;
  }
  int used = 0;
  while (used <= last && work.sort_keys[used] != 0) ++used;
  if (used < 2) {
    widths[work.sort_symbols[0]] = 1;
    if (used == 0) used = 1;
  }
  return used;
}

}  // namespace

void ace_sort_widths(uint8_t* keys, uint16_t* symbols, int left, int right) {
  // Partitions of at most ACE_MAX_SYMBOLS entries: the recursion stays shallow.
  uint8_t pivot = keys[right];
  int i = left;
  int j = right;
  do {
    while (keys[i] > pivot) ++i;
    while (keys[j] < pivot) --j;
    if (i <= j) {
      swap_entries(keys, symbols, i, j);
      ++i;
      --j;
    }
  } while (i < j);
  if (left < j) {
    if (left < j - 1)
      ace_sort_widths(keys, symbols, left, j);
    else if (keys[left] < keys[j])
      swap_entries(keys, symbols, left, j);
  }
  if (i < right) {
    if (i < right - 1)
      ace_sort_widths(keys, symbols, i, right);
    else if (keys[i] < keys[right])
      swap_entries(keys, symbols, i, right);
  }
}

int build_decoding_table(int table_bits, int last, uint8_t* widths, uint16_t* table, AceCodeWork& work) {
  int used = sort_and_count(last, widths, work);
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
  int used = sort_and_count(last, widths, work);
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
