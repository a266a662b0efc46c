#include "match_finder.h"

#include <algorithm>
#include <cstring>

#include "window_hash.h"

namespace {

constexpr int HASH4_BITS = 18;
constexpr int HASH3_BITS = 15;
constexpr uint32_t SLOT_MASK = WINDOW_SIZE - 1;
// A 3-byte match is worth sending only near by (longer distances need
// length 4 as their shortest).
constexpr uint32_t NEAR3_DISTANCE = 8192;
constexpr uint32_t PREFETCH_HEAD = 16;
constexpr uint32_t PREFETCH_NODE = 8;
// Chains link positions that share their first five bytes: on text, the
// commonest four-byte strings (runs of spaces) would flood them otherwise.
constexpr int CHAIN_BYTES = 5;

}  // namespace

MatchFinder::MatchFinder(bool binary_tree, uint32_t chain, uint32_t nice)
    : chain_(chain),
      nice_(nice),
      head4_(chain ? 1u << HASH4_BITS : 0),
      head_chain_(chain && !binary_tree ? 1u << HASH4_BITS : 0),
      head3_(chain ? 1u << HASH3_BITS : 0),
      links_(chain ? (binary_tree ? 2 * WINDOW_SIZE : WINDOW_SIZE) : 0) {}

void MatchFinder::insert(const uint8_t* buf, uint32_t pos) {
  const uint32_t h = hash_bytes(buf + pos, CHAIN_BYTES, HASH4_BITS);
  links_[pos & SLOT_MASK] = head_chain_[h];
  head_chain_[h] = pos;
  head4_[hash4(buf + pos, HASH4_BITS)] = pos;
  head3_[hash3(buf + pos, HASH3_BITS)] = pos;
}

Match MatchFinder::search(const uint8_t* buf, uint32_t pos, uint32_t low, uint32_t max_len,
                          Match* near, uint32_t chain_divisor) {
  const uint8_t* cur = buf + pos;
  const uint32_t far = pos > MAX_DISTANCE ? pos - MAX_DISTANCE : 0;
  const uint32_t floor = std::max(low, far);
  const uint32_t h3 = hash3(cur, HASH3_BITS);
  const uint32_t c3 = head3_[h3];
  *near = {0, 0};
  if (max_len >= 3 && c3 < pos && c3 >= floor && pos - c3 <= NEAR3_DISTANCE &&
      common_length(buf + c3, cur, 3) == 3)
    *near = {3, pos - c3};
  head3_[h3] = pos;
  const uint32_t h4 = hash4(cur, HASH4_BITS);
  const uint32_t c4 = head4_[h4];
  head4_[h4] = pos;
  const uint32_t h = hash_bytes(cur, CHAIN_BYTES, HASH4_BITS);
  uint32_t cand = head_chain_[h];
  links_[pos & SLOT_MASK] = cand;
  head_chain_[h] = pos;

  Match best{0, 0};
  if (max_len < 4) return best;
  uint32_t best_len = 3;
  if (c4 < pos && c4 >= floor) {
    const uint32_t len = common_length(buf + c4, cur, max_len);
    if (len >= 4) {
      best_len = len;
      best = {len, pos - c4};
      if (len >= nice_ || len >= max_len) return best;
    }
  }
  for (uint32_t tries = std::max(1u, chain_ / chain_divisor); tries > 0; --tries) {
    if (cand >= pos || cand < floor) break;
    const uint8_t* c = buf + cand;
    if (c[best_len] == cur[best_len]) {
      const uint32_t len = common_length(c, cur, max_len);
      if (len > best_len) {
        best_len = len;
        best = {len, pos - cand};
        if (len >= nice_ || len >= max_len) break;
      }
    }
    const uint32_t next = links_[cand & SLOT_MASK];
    if (next >= cand) break;
    cand = next;
  }
  return best;
}

void MatchFinder::tree_walk(const uint8_t* buf, uint32_t pos, uint32_t low, uint32_t max_len,
                            std::vector<Match>* out) {
  const uint8_t* cur = buf + pos;
  // The walk waits on memory: fetch ahead the head of a position further on
  // and the first node and bytes of a nearer one.
  if (max_len >= PREFETCH_HEAD + 8) {
    __builtin_prefetch(&head4_[hash4(cur + PREFETCH_HEAD, HASH4_BITS)]);
    const uint32_t first = head4_[hash4(cur + PREFETCH_NODE, HASH4_BITS)];
    __builtin_prefetch(&links_[2 * (first & SLOT_MASK)]);
    __builtin_prefetch(buf + first);
  }
  const uint32_t h = hash4(cur, HASH4_BITS);
  uint32_t cand = head4_[h];
  head4_[h] = pos;
  if (out) {
    const uint32_t c3 = head3_[hash3(cur, HASH3_BITS)];
    if (c3 < pos && c3 >= low && pos - c3 <= NEAR3_DISTANCE &&
        common_length(buf + c3, cur, 3) == 3)
      out->push_back({3, pos - c3});
  }
  head3_[hash3(cur, HASH3_BITS)] = pos;

  const uint32_t far = pos > MAX_DISTANCE ? pos - MAX_DISTANCE : 0;
  const uint32_t floor = std::max(low, far);
  uint32_t* right_slot = &links_[2 * (pos & SLOT_MASK)];  // gets smaller strings
  uint32_t* left_slot = &links_[2 * (pos & SLOT_MASK) + 1];
  uint32_t len_right = 0, len_left = 0;
  uint32_t best = out && !out->empty() ? out->back().length : 3;
  for (uint32_t depth = chain_;; --depth) {
    if (depth == 0 || cand >= pos || cand < floor) {
      *right_slot = 0;
      *left_slot = 0;
      return;
    }
    uint32_t* pair = &links_[2 * (cand & SLOT_MASK)];
    const uint8_t* c = buf + cand;
    uint32_t len = std::min(len_right, len_left);
    len += common_length(c + len, cur + len, max_len - len);
    if (len > best) {
      best = len;
      if (out) out->push_back({len, pos - cand});
    }
    if (len >= max_len) {
      // Equal as far as we look: pos takes the candidate's place.
      *right_slot = pair[0];
      *left_slot = pair[1];
      return;
    }
    if (c[len] < cur[len]) {
      *right_slot = cand;
      right_slot = &pair[1];
      cand = *right_slot;
      len_right = len;
    } else {
      *left_slot = cand;
      left_slot = &pair[0];
      cand = *left_slot;
      len_left = len;
    }
  }
}

void MatchFinder::tree_matches(const uint8_t* buf, uint32_t pos, uint32_t low, uint32_t max_len,
                               std::vector<Match>& out) {
  out.clear();
  tree_walk(buf, pos, low, max_len, &out);
}

void MatchFinder::tree_skip(const uint8_t* buf, uint32_t pos, uint32_t low, uint32_t max_len) {
  tree_walk(buf, pos, low, max_len, nullptr);
}

void MatchFinder::slide() {
  auto down = [](ZeroedArray<uint32_t>& v) {
    for (uint32_t& p : v) p = p > WINDOW_SIZE ? p - WINDOW_SIZE : 0;
  };
  down(head4_);
  down(head_chain_);
  down(head3_);
  down(links_);
}
