/*
 * reference_decode runs one Ref through the members: start loads a member, then stored_chunk or
 * lz_chunk is called until it returns zero. lz_chunk reads each block's two code tables through
 * read_widths. read_widths decodes the widths with a 7-bit width-code table and builds 11-bit
 * lookup tables through reference_build_table and its sort. Every bit comes from lookahead, which
 * skip refreshes from the 4,096-byte word buffer. Both chunk kinds write into one 1 MiB window,
 * and its position carries across members only in solid archives.
 */
#include "reference_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

// Partitions around keys[right]: i stops at the first key not above the pivot, j stops at the
// first key not below it, and the two are swapped. A subrange of exactly two is ordered by one
// comparison rather than by another call.
void reference_sort_widths(uint8_t* keys, uint16_t* syms, int left, int right) {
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
      reference_sort_widths(keys, syms, left, j);
    else if (keys[left] < keys[j])
      swap(left, j);
  }
  if (i < right) {
    if (i < right - 1)
      reference_sort_widths(keys, syms, i, right);
    else if (keys[i] < keys[right])
      swap(i, right);
  }
}

bool reference_build_table(int table_bits, int last, uint8_t* widths, uint16_t* table) {
  uint8_t keys[284];
  uint16_t syms[283];
  for (int k = 0; k <= last; k++) keys[k] = widths[k];
  keys[last + 1] = 0;
  if (last > 0) {
    for (int k = 0; k <= last; k++) syms[k] = uint16_t(k);
    reference_sort_widths(keys, syms, 0, last);
  } else {
    syms[0] = 0;
  }
  int used = 0;
  while (used <= last && keys[used] != 0) used++;
  // If every width is zero, used becomes 1 while keys[0] stays 0, so the loop below gives syms[0]
  // every entry, e.g. all 128 entries for table_bits 7.
  if (used < 2) {
    widths[syms[0]] = 1;
    if (used == 0) used = 1;
  }
  int size = 1 << table_bits, filled = 0;
  // The sort leaves the shortest widths last, so walking j downward fills the table from entry 0
  // with runs of 2^(table_bits - width): widths {1,2,2} at table_bits 2 give runs of 2, 1 and 1.
  // Entries after filled keep whatever the caller put there.
  for (int j = used - 1; j >= 0 && filled < size; j--) {
    if (keys[j] > table_bits) return false;
    int span = 1 << (table_bits - keys[j]);
    if (filled + span > size) return false;
    for (int e = 0; e < span; e++) table[filled + e] = syms[j];
    filled += span;
  }
  return true;
}

namespace {

struct Ref {
  // calloc: the zero pages are only touched where the decoder writes.
  std::unique_ptr<uint8_t, decltype(&std::free)> window_memory{static_cast<uint8_t*>(std::calloc(1u << 20, 1)),
                                                                &std::free};
  uint8_t* window = window_memory.get();
  uint32_t mask = (1u << 20) - 1;
  uint32_t pos = 0;
  uint8_t words[4096] = {};  // bit_words as bytes; word i is little-endian
  int word_pos = 0, bit_pos = 0;
  uint32_t lookahead = 0;
  uint16_t main_table[2048] = {}, length_table[2048] = {};
  uint8_t main_widths[283] = {}, length_widths[283] = {};
  uint8_t wcw[16] = {};
  uint32_t recent[4] = {};
  int recent_index = 0;
  uint16_t block_left = 0;
  int chunk_done = 0, chunk_target = 0;
  int64_t bytes_left = 0;
  const std::vector<uint8_t>* data = nullptr;
  size_t data_pos = 0;

  uint32_t word(int i) const {
    return uint32_t(words[4 * i]) | uint32_t(words[4 * i + 1]) << 8 | uint32_t(words[4 * i + 2]) << 16 |
           uint32_t(words[4 * i + 3]) << 24;
  }
  size_t read(uint8_t* out, size_t count) {
    size_t n = std::min(count, data->size() - data_pos);
    if (n != 0) std::memcpy(out, data->data() + data_pos, n);
    data_pos += n;
    return n;
  }
  void skip(int n) {
    bit_pos += n;
    word_pos += bit_pos / 32;
    bit_pos %= 32;
    // lookahead reads word_pos and word_pos + 1. At word 1022 the last two words (bytes
    // 4088..4095) move to the front and the remaining 4,088 bytes are refilled, which leaves the
    // same bits at word 0.
    if (word_pos == 1022) {
      word_pos -= 1022;
      std::memcpy(words, words + 4088, 8);
      read(words + 8, 4088);
    }
    lookahead = word(word_pos) << bit_pos;
    if (bit_pos != 0) lookahead |= word(word_pos + 1) >> (32 - bit_pos);
  }
  uint32_t take(int k) {
    uint32_t v = lookahead >> (32 - k);
    skip(k);
    return v;
  }

  bool build(int table_bits, int last, uint8_t* widths, uint16_t* table) {
    if (reference_build_table(table_bits, last, widths, table)) return true;
    // A failed table marks the chunk complete, so lz_chunk still returns chunk_target bytes taken
    // from the window.
    chunk_done = chunk_target;
    return false;
  }
  bool read_widths(uint16_t* table, uint8_t* widths, int highest) {
    std::memset(widths, 0, 283);
    std::memset(table, 0, 2048 * 2);
    int last = int(take(9));
    if (last > highest) last = highest;
    int offset = int(take(4)), count = int(take(4));
    for (int w = 0; w <= count; w++) wcw[w] = uint8_t(take(3));
    if (!build(7, count, wcw, table)) return false;
    int i = 0;
    while (i <= last) {
      // The top seven bits pick a width-code symbol. The symbol equal to count means a run of 4 to
      // 19 zero widths, so with count 0 every width is zero.
      int c = table[lookahead >> 25];
      skip(wcw[c]);
      if (c < count) {
        widths[i++] = uint8_t(c);
      } else {
        int run = int(take(4)) + 4;
        while (run-- > 0 && i <= last) widths[i++] = 0;
      }
    }
    // Decoded values are differences modulo count: with count 3, {1,1,1} becomes {1,2,0}, and
    // offset 2 then turns it into {3,4,0}.
    if (count > 0)
      for (i = 1; i <= last; i++) widths[i] = uint8_t((widths[i] + widths[i - 1]) % count);
    for (i = 0; i <= last; i++)
      if (widths[i]) widths[i] = uint8_t(widths[i] + offset);
    return build(11, last, widths, table);
  }

  void start(const RefMember& m, bool reset_window) {
    data = &m.data;
    data_pos = 0;
    bytes_left = m.unpacked;
    if (m.method == 1) {
      read(words, 4096);
      lookahead = word(0);
      word_pos = 0;
      bit_pos = 0;
      block_left = 0;
    }
    if (reset_window) pos = 0;
    recent_index = 0;
    std::memset(recent, 0, sizeof recent);
  }

  int lz_chunk(uint8_t* out) {
    uint32_t start = pos;
    chunk_done = 0;
    // 2048 - 259: a match adds at most 255 + 4 bytes, so a match that starts below 1,789 leaves at
    // most 2,047 bytes, which fits the 2,048-byte chunk.
    chunk_target = int(std::min<int64_t>(2048 - 259, bytes_left));
    if (bytes_left > 0 && chunk_target != 0) {
      while (chunk_done < chunk_target) {
        if (block_left == 0) {
          if (!read_widths(main_table, main_widths, 282) || !read_widths(length_table, length_widths, 255)) break;
          block_left = uint16_t(take(15));
        }
        int s = main_table[lookahead >> 21];
        skip(main_widths[s]);
        block_left--;
        if (s < 256) {
          window[pos] = uint8_t(s);
          pos = (pos + 1) & mask;
          chunk_done++;
          continue;
        }
        uint32_t d, base;
        if (s >= 260) {
          int n = s - 260;
          // For n >= 2, the next n - 1 bits plus 2^(n-1) give distances from 2^(n-1) to 2^n - 1,
          // e.g. n = 3 reads 2 bits for 4..7. An n of 0 or 1 is the distance itself.
          if (n > 1) {
            d = (lookahead >> (33 - n)) + (1u << (n - 1));
            skip(n - 1);
          } else {
            d = uint32_t(n);
          }
          recent_index = (recent_index + 1) & 3;
          recent[recent_index] = d;
          base = d <= 255 ? 2 : d <= 8191 ? 3 : 4;
        } else {
          int k = s - 256;
          // Repeat code k reuses the distance k slots back, moves it to the newest slot and shifts
          // the newer entries one slot older; k = 0 changes nothing.
          d = recent[(recent_index - k) & 3];
          for (int m = k; m >= 0; m--) recent[(recent_index - m) & 3] = recent[(recent_index - m + 1) & 3];
          recent[recent_index] = d;
          base = k <= 1 ? 2 : 3;
        }
        int l = length_table[lookahead >> 21];
        skip(length_widths[l]);
        uint32_t length = uint32_t(l) + base;
        chunk_done += int(length);
        uint32_t src = (pos - (d + 1)) & mask;
        for (uint32_t i = 0; i < length; i++) {
          window[pos] = window[src];
          pos = (pos + 1) & mask;
          src = (src + 1) & mask;
        }
      }
    }
    // A match that runs past the member's end is cut: with 10 bytes left and 13 decoded, 10 are
    // returned and pos goes back to start + 10, so the surplus is overwritten later.
    int64_t produced = std::min<int64_t>(chunk_done, bytes_left);
    if (produced < chunk_done) pos = uint32_t(start + produced) & mask;
    for (int64_t i = 0; i < produced; i++) out[i] = window[(start + uint32_t(i)) & mask];
    bytes_left -= produced;
    return int(produced);
  }

  int stored_chunk(uint8_t* out) {
    int64_t limit = std::min<int64_t>(2048, bytes_left);
    int total = 0;
    // Reads at most 1,024 bytes at a time and stops when the data runs out. The window copy below
    // lets a later solid member match against these bytes.
    while (total < limit) {
      size_t got = read(out + total, size_t(std::min<int64_t>(1024, limit - total)));
      if (got == 0) break;
      total += int(got);
    }
    bytes_left -= total;
    for (int i = 0; i < total; i++) {
      window[pos] = out[i];
      pos = (pos + 1) & mask;
    }
    return total;
  }
};

}  // namespace

std::vector<std::vector<uint8_t>> reference_decode(const std::vector<RefMember>& members, bool solid) {
  auto ref = std::make_unique<Ref>();
  std::vector<std::vector<uint8_t>> result;
  bool first = true;
  for (const RefMember& m : members) {
    // Only the first member, or every member of a non-solid archive, resets the window position.
    ref->start(m, !solid || first);
    first = false;
    std::vector<uint8_t> out;
    uint8_t chunk[2048];
    for (;;) {
      int n = m.method == 0 ? ref->stored_chunk(chunk) : ref->lz_chunk(chunk);
      if (n == 0) break;
      out.insert(out.end(), chunk, chunk + n);
    }
    result.push_back(std::move(out));
  }
  return result;
}
