// A match of the LZ77 parse, and the byte comparison every finder uses.
#pragma once

#include <cstdint>

struct Match {
  uint32_t length;
  uint32_t distance;  // copy distance (1 = the byte just before)
};

// Length of the common run of a and b, at most limit bytes.
inline uint32_t common_length(const uint8_t* a, const uint8_t* b, uint32_t limit) {
  uint32_t n = 0;
  while (n + 8 <= limit) {
    uint64_t x, y;
    __builtin_memcpy(&x, a + n, 8);
    __builtin_memcpy(&y, b + n, 8);
    if (x != y) return n + static_cast<uint32_t>(__builtin_ctzll(x ^ y) >> 3);
    n += 8;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}
