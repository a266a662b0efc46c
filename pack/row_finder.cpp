#include "row_finder.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "window_hash.h"

namespace {

// Rows hold positions that share six bytes: with five, the commonest
// strings of text and code fill their rows with candidates that rarely go
// further; four- and three-byte matches come from the direct heads.
constexpr int ROW_HASH_BYTES = 6;
// The tables a position uses are loaded this many positions ahead, while
// the positions between are worked on (the buffer's padding covers the
// bytes hashed there).
constexpr uint32_t PREFETCH_AHEAD = 8;

// Bit i set where tags[i] == tag, for the n (16, 32 or 64) tags of a row.
inline uint64_t tag_mask(const uint8_t* tags, uint8_t tag, int n) {
  uint64_t mask = 0;
#if defined(__SSE2__)
  const __m128i want = _mm_set1_epi8(static_cast<char>(tag));
  for (int i = 0; i < n; i += 16) {
    const __m128i have = _mm_load_si128(reinterpret_cast<const __m128i*>(tags + i));
    mask |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(have, want)))) << i;
  }
#else
  for (int i = 0; i < n; ++i) mask |= static_cast<uint64_t>(tags[i] == tag) << i;
#endif
  return mask;
}

// Rotates the n-bit mask right by r (0 <= r < n).
inline uint64_t rotate_right(uint64_t mask, int r, int n) {
  if (r == 0) return mask;
  const uint64_t all = n == 64 ? ~0ull : (1ull << n) - 1;
  return ((mask >> r) | (mask << (n - r))) & all;
}

}  // namespace

RowFinder::RowFinder(int row_log, int entries_log, uint32_t attempts, uint32_t nice)
    : row_log_(std::clamp(row_log, 4, 6)),
      row_bits_(entries_log - row_log_),
      attempts_(attempts),
      nice_(nice),
      positions_(size_t{1} << entries_log),
      tags_(size_t{1} << entries_log),
      heads_(size_t{1} << row_bits_),
      short_heads_(true) {}

uint32_t RowFinder::row_of(const uint8_t* p, uint8_t* tag) const {
  const uint32_t h = hash_bytes(p, ROW_HASH_BYTES, row_bits_ + 8);
  *tag = static_cast<uint8_t>(h);
  return h >> 8;
}

void RowFinder::put(uint32_t row, uint8_t tag, uint32_t pos) {
  const uint32_t head = (heads_[row] - 1u) & ((1u << row_log_) - 1);
  heads_[row] = static_cast<uint8_t>(head);
  const size_t at = (static_cast<size_t>(row) << row_log_) + head;
  tags_[at] = tag;
  positions_[at] = pos;
}

void RowFinder::prefetch(const uint8_t* buf, uint32_t pos) const {
  uint8_t tag;
  const uint32_t row = row_of(buf + pos, &tag);
  const size_t base = static_cast<size_t>(row) << row_log_;
  __builtin_prefetch(&heads_[row]);
  __builtin_prefetch(&tags_[base]);
  for (int i = 0; i < (1 << row_log_); i += 16) __builtin_prefetch(&positions_[base + i]);
  short_heads_.prefetch(buf + pos);
}

void RowFinder::insert(const uint8_t* buf, uint32_t pos) {
  prefetch(buf, pos + PREFETCH_AHEAD);
  uint8_t tag;
  const uint32_t row = row_of(buf + pos, &tag);
  put(row, tag, pos);
  short_heads_.insert(buf, pos);
}

Match RowFinder::search(const uint8_t* buf, uint32_t pos, uint32_t low, uint32_t max_len, Match* near,
                        uint32_t attempt_divisor) {
  prefetch(buf, pos + PREFETCH_AHEAD);
  const uint8_t* cur = buf + pos;
  const uint32_t far = pos > MAX_DISTANCE ? pos - MAX_DISTANCE : 0;
  const uint32_t floor = std::max(low, far);
  *near = {0, 0};
  const uint32_t c4 = short_heads_.enter(buf, pos, floor, max_len >= 3, near);

  const int n = 1 << row_log_;
  uint8_t tag;
  const uint32_t row = row_of(cur, &tag);
  const size_t base = static_cast<size_t>(row) << row_log_;
  const int head = heads_[row];
  // Bit k: the k-th newest entry.
  uint64_t mask = rotate_right(tag_mask(&tags_[base], tag, n), head, n);
  const uint32_t* positions = &positions_[base];

  Match best{0, 0};
  uint32_t best_len = 3;
  if (max_len < 4) mask = 0;
  if (max_len >= 4 && c4 < pos && c4 >= floor) {
    const uint32_t len = common_length(buf + c4, cur, max_len);
    if (len >= 4) {
      best_len = len;
      best = {len, pos - c4};
      if (len >= nice_ || len >= max_len) mask = 0;
    }
  }
  for (uint32_t tries = std::max(1u, attempts_ / attempt_divisor); mask != 0 && tries > 0; --tries) {
    const int k = __builtin_ctzll(mask);
    mask &= mask - 1;
    const uint32_t cand = positions[(k + head) & (n - 1)];
    if (cand >= pos || cand < floor) break;  // the older entries are out of reach too
    if (take_longer(buf, cand, pos, max_len, nice_, &best_len, &best)) break;
  }
  put(row, tag, pos);
  return best;
}

void RowFinder::slide() {
  slide_positions(positions_);
  short_heads_.slide();
}
