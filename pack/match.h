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

// Compares the candidate at cand with pos and keeps it in *best when it is
// longer (a byte at the current best length decides cheaply first). True
// when the search may end: the match reached nice or max_len.
inline bool take_longer(const uint8_t* buf, uint32_t cand, uint32_t pos, uint32_t max_len, uint32_t nice,
                        uint32_t* best_len, Match* best) {
  const uint8_t* c = buf + cand;
  const uint8_t* cur = buf + pos;
  if (c[*best_len] != cur[*best_len]) return false;
  const uint32_t len = common_length(c, cur, max_len);
  if (len <= *best_len) return false;
  *best_len = len;
  *best = {len, pos - cand};
  return len >= nice || len >= max_len;
}
