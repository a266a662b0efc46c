// Greedy and lazy parsing (levels 1 to 4) over hash rows or, at level 4,
// hash chains.
#include <algorithm>

#include "lz_encoder.h"

// Rough saving in bits of a match over sending its bytes as literals.
int LzEncoder::score(uint32_t length, uint32_t distance) const {
  // Six bits per byte stand for the literals a match saves; a repeat costs 7 + k and a new
  // distance 8 plus its extra bits. A 4-byte repeat of cache position 0 scores 24 - 7 = 17.
  const uint32_t value = distance - 1;
  const int k = recent_.find(value);
  if (k >= 0 && length >= static_cast<uint32_t>(repeat_base(k)))
    return static_cast<int>(length) * 6 - (7 + k);
  const int n = distance_class(value);
  return static_cast<int>(length) * 6 - (8 + distance_extra_bits(n));
}

LzEncoder::Candidate LzEncoder::best_at(uint32_t pos, uint32_t chain_divisor) {
  const uint32_t max_len = std::min<uint32_t>(MAX_MATCH, fill_ - pos);
  Match near{0, 0};
  const Match found = rows_ ? rows_->search(buf_.data(), pos, low_, max_len, &near, chain_divisor)
                            : finder_.search(buf_.data(), pos, low_, max_len, &near, chain_divisor);
  Candidate best;
  auto consider = [&](uint32_t length, uint32_t distance) {
    if (length < 2) return;
    const int s = score(length, distance);
    if (s > best.score) best = {length, distance, s};
  };
  // Repeats may reach back only to low_, the start of what this member may see, and no further
  // than MAX_DISTANCE.
  const uint32_t reach = std::min<uint32_t>(pos - low_, MAX_DISTANCE);
  for (int k = 0; k < RECENT_DISTANCES; ++k) {
    const uint32_t distance = recent_.at(k) + 1;
    if (distance > reach) continue;
    // One length symbol carries at most LENGTH_SYMBOLS - 1 above the base, so a repeat at k = 2
    // stops at 3 + 255 = 258 bytes.
    const uint32_t limit = std::min<uint32_t>(max_len, repeat_base(k) + LENGTH_SYMBOLS - 1);
    const uint32_t length = common_length(buf_.data() + pos - distance, buf_.data() + pos, limit);
    if (length >= static_cast<uint32_t>(repeat_base(k))) consider(length, distance);
  }
  if (found.length) {
    const uint32_t base = static_cast<uint32_t>(new_distance_base(found.distance - 1));
    consider(std::min<uint32_t>(found.length, base + LENGTH_SYMBOLS - 1), found.distance);
  }
  if (near.length) consider(near.length, near.distance);
  return best;
}

void LzEncoder::parse_lazy(uint32_t stop) {
  bool& have_next = have_next_;
  Candidate& next = next_;
  while (pos_ < stop) {
    // A look-ahead from the previous round was searched at this very position, so it is used
    // instead of searching again.
    Candidate cur = have_next ? next : best_at(pos_);
    have_next = false;
    if (cur.score <= 0) {
      blocks_->literal(buf_[pos_]);
      ++pos_;
      continue;
    }
    if (cur.length < lazy_ && pos_ + 1 < fill_) {
      // When cur is already good_ long, the look-ahead walks a shorter chain (chain_divisor 4).
      next = best_at(pos_ + 1, cur.length >= good_ ? 4 : 1);
      have_next = true;
      if (next.score > cur.score) {
        blocks_->literal(buf_[pos_]);
        ++pos_;
        continue;
      }
    }
    const uint32_t used = emit(pos_, cur.length, cur.distance);
    // If emit fell back to a literal, the look-ahead still describes pos_ + 1 and is kept for the
    // next round.
    if (used == 1 && have_next) {
      ++pos_;  // the look-ahead result stands for the next position
      continue;
    }
    // Positions already inserted by best_at are skipped: pos_, and pos_ + 1 when a look-ahead was
    // searched.
    uint32_t q = pos_ + (have_next ? 2 : 1);
    have_next = false;
    const uint32_t end = pos_ + used;
    // Inside a match longer than skip_insert_, positions are never indexed, so later searches
    // cannot find matches starting there.
    if (used <= skip_insert_) {
      if (rows_)
        for (; q < end; ++q) rows_->insert(buf_.data(), q);
      else
        for (; q < end; ++q) finder_.insert(buf_.data(), q);
    }
    pos_ = end;
  }
}
