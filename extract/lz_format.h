// The LZ77 method (method 1) as the decoder reads it and the writer produces
// it: alphabets and symbol numbers, match lengths and distances, and the
// cache of recent distances.
#pragma once

#include <bit>
#include <cstdint>

// Main alphabet: literals 0-255, then repeats of a recent distance, then new
// distances by class.
constexpr int FIRST_REPEAT_SYMBOL = 256;    // 256 + k: repeat of cache position k (0-3)
constexpr int FIRST_DISTANCE_SYMBOL = 260;  // 260 + n: new distance of class n (0-22)
constexpr int RECENT_DISTANCES = FIRST_DISTANCE_SYMBOL - FIRST_REPEAT_SYMBOL;
constexpr int MAIN_SYMBOLS = 283;
constexpr int LENGTH_SYMBOLS = 256;  // match length minus its base
constexpr int TABLE_BITS = 11;       // widest main/length code
constexpr int WIDTH_TABLE_BITS = 7;  // widest width code
constexpr int WINDOW_BITS = 20;      // dictionary parameter 10: 1 MiB
constexpr uint32_t WINDOW_SIZE = 1u << WINDOW_BITS;
// Longest copy distance the writer uses: one short of the window, so that a
// match never starts at the byte it overwrites.
constexpr uint32_t MAX_DISTANCE = WINDOW_SIZE - 1;
constexpr int MIN_MATCH = 2;
constexpr int MAX_MATCH = 259;

// A block starts with the code widths of each alphabet: the last symbol sent,
// an offset added to nonzero widths, the width codes' highest symbol `count`
// and its widths, then one width code per symbol: a step below count, or
// count itself followed by a run of ZERO_RUN_MIN + (ZERO_RUN_BITS bits) zero
// steps. The block's symbol count follows the two alphabets.
constexpr int WIDTHS_LAST_BITS = 9;
constexpr int WIDTHS_OFFSET_BITS = 4;
constexpr int WIDTHS_COUNT_BITS = 4;
constexpr int WIDTH_CODE_WIDTH_BITS = 3;
constexpr int ZERO_RUN_BITS = 4;
constexpr int ZERO_RUN_MIN = 4;
constexpr int ZERO_RUN_MAX = ZERO_RUN_MIN + (1 << ZERO_RUN_BITS) - 1;
constexpr int BLOCK_SIZE_BITS = 15;
constexpr int MAX_BLOCK_SYMBOLS = (1 << BLOCK_SIZE_BITS) - 1;

// A new distance sends its value (copy distance - 1) as class n: n itself
// for 0 and 1, otherwise 2^(n-1) plus n-1 extra bits after the main code.
inline int distance_class(uint32_t value) { return std::bit_width(value); }
constexpr int distance_extra_bits(int n) { return n > 1 ? n - 1 : 0; }

// The length symbol of a new distance adds this base (by distance value)...
constexpr int new_distance_base(uint32_t value) { return 2 + (value > 255) + (value > 8191); }
// ... and the one of a repeat this base (by cache position).
constexpr int repeat_base(int k) { return 2 + (k >= 2); }

// The last RECENT_DISTANCES (4) distance values, a ring whose `front` is the
// most recent:
// a new distance goes in front and drops the oldest; a repeat moves its
// entry to the front. All zero at the start of every member.
struct RecentDistances {
  static_assert(RECENT_DISTANCES == 4, "the ring's positions wrap with & 3");
  uint32_t ring[RECENT_DISTANCES] = {0, 0, 0, 0};
  int front = 0;

  // The value at cache position k (0 = most recent).
  uint32_t at(int k) const { return ring[(front - k) & 3]; }
  int find(uint32_t v) const {
    for (int k = 0; k < RECENT_DISTANCES; ++k)
      if (at(k) == v) return k;
    return -1;
  }
  void push(uint32_t v) {
    front = (front + 1) & 3;
    ring[front] = v;
  }
  // Moves position k to the front and returns its value; the more recent
  // ones move back a place.
  uint32_t use(int k) {
    const uint32_t v = at(k);
    for (int m = k; m > 0; --m) ring[(front - m) & 3] = ring[(front - m + 1) & 3];
    ring[front] = v;
    return v;
  }
};
