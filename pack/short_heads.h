// The newest position of every 4-byte and of every 3-byte hash, kept by each
// match finder beside its chains, rows or trees. A search starts with the
// 4-byte head, the nearest candidate, which a longer hash may pass over; a
// 3-byte match is worth sending only near by (longer distances need length
// 4 as their shortest).
#pragma once

#include <cstdint>

#include "lz_format.h"
#include "match.h"
#include "window_hash.h"
#include "zeroed_array.h"

// Positions after the buffer moved down by WINDOW_SIZE bytes (0: none).
inline void slide_positions(ZeroedArray<uint32_t>& positions) {
  for (uint32_t& p : positions) p = p > WINDOW_SIZE ? p - WINDOW_SIZE : 0;
}

class ShortHeads {
 public:
  static constexpr int HASH4_BITS = 18;
  static constexpr int HASH3_BITS = 15;
  static constexpr uint32_t NEAR3_DISTANCE = 8192;

  // An unused finder keeps no tables.
  explicit ShortHeads(bool used) : head4_(used ? 1u << HASH4_BITS : 0), head3_(used ? 1u << HASH3_BITS : 0) {}

  uint32_t* head4(const uint8_t* p) { return &head4_[hash4(p, HASH4_BITS)]; }

  void insert(const uint8_t* buf, uint32_t pos) {
    *head4(buf + pos) = pos;
    head3_[hash3(buf + pos, HASH3_BITS)] = pos;
  }

  void prefetch(const uint8_t* p) const {
    __builtin_prefetch(&head4_[hash4(p, HASH4_BITS)]);
    __builtin_prefetch(&head3_[hash3(p, HASH3_BITS)]);
  }

  // Puts pos in both heads and returns the 4-byte head's previous position.
  // With want_near, *near receives a 3-byte match at floor or later when
  // there is one near by (it is left alone otherwise).
  uint32_t enter(const uint8_t* buf, uint32_t pos, uint32_t floor, bool want_near, Match* near) {
    const uint8_t* cur = buf + pos;
    uint32_t& h3 = head3_[hash3(cur, HASH3_BITS)];
    const uint32_t c3 = h3;
    if (want_near && c3 < pos && c3 >= floor && pos - c3 <= NEAR3_DISTANCE && common_length(buf + c3, cur, 3) == 3)
      *near = {3, pos - c3};
    h3 = pos;
    uint32_t& h4 = *head4(cur);
    const uint32_t c4 = h4;
    h4 = pos;
    return c4;
  }

  void slide() {
    slide_positions(head4_);
    slide_positions(head3_);
  }

 private:
  ZeroedArray<uint32_t> head4_;
  ZeroedArray<uint32_t> head3_;
};
