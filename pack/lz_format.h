// Constants and small rules of the LZ77 stream (method 1) shared by the
// parsers and the block writer.
#pragma once

#include <bit>
#include <cstdint>

constexpr int MAIN_SYMBOLS = 283;    // 0-255 literals, 256-259 repeats, 260-282 new distances
constexpr int LENGTH_SYMBOLS = 256;  // match length minus its base
constexpr int TABLE_BITS = 11;       // widest main/length code
constexpr int WIDTH_TABLE_BITS = 7;  // widest width code
constexpr int MAX_BLOCK_SYMBOLS = 32767;
constexpr int WINDOW_BITS = 20;      // dictionary parameter 10: 1 MiB
constexpr uint32_t WINDOW_SIZE = 1u << WINDOW_BITS;
// Longest copy distance used: one short of the window, so that a match
// never starts at the byte it overwrites.
constexpr uint32_t MAX_DISTANCE = WINDOW_SIZE - 1;
constexpr int MIN_MATCH = 2;
constexpr int MAX_MATCH = 259;

// The decoder adds this base to the length symbol of a new distance
// (distance value = copy distance - 1).
inline int new_distance_base(uint32_t value) { return value <= 255 ? 2 : value <= 8191 ? 3 : 4; }
// ... and this one for a repeat of cache position k.
inline int repeat_base(int k) { return k <= 1 ? 2 : 3; }
// Class n of a distance value: n itself for 0 and 1, otherwise 2^(n-1) plus
// n-1 extra bits.
inline int distance_class(uint32_t value) { return std::bit_width(value); }

// The decoder's cache of the last four distance values, most recent first:
// a new distance is pushed in front and drops the oldest; a repeat moves its
// entry to the front. All zero at the start of every member.
struct RecentDistances {
  uint32_t value[4] = {0, 0, 0, 0};
  int find(uint32_t v) const {
    for (int k = 0; k < 4; ++k)
      if (value[k] == v) return k;
    return -1;
  }
  void push(uint32_t v) {
    value[3] = value[2];
    value[2] = value[1];
    value[1] = value[0];
    value[0] = v;
  }
  void use(int k) {
    const uint32_t v = value[k];
    for (int m = k; m > 0; --m) value[m] = value[m - 1];
    value[0] = v;
  }
};
