/*
 * Finds LZ77 matches in the encoder's window buffer with hash chains keyed on five bytes or with
 * binary trees, both fed by ShortHeads, which offers a four-byte candidate and a near short match.
 * links_ is indexed by position modulo the window: one older position per slot for chains, a pair
 * of children per slot for trees. Each search or walk inserts the position it examines, so
 * positions must arrive once and in rising order. slide keeps all three tables of positions in
 * step when the buffer moves down.
 */
#include "match_finder.h"

#include <algorithm>
#include <cstring>

#include "window_hash.h"

namespace {

constexpr int HASH_BITS = ShortHeads::HASH4_BITS;
// A slot is reused only by a position WINDOW_SIZE later, which is already beyond MAX_DISTANCE from
// any search that could follow the old link.
constexpr uint32_t SLOT_MASK = WINDOW_SIZE - 1;
constexpr uint32_t PREFETCH_HEAD = 16;
constexpr uint32_t PREFETCH_NODE = 8;
// Chains link positions that share their first five bytes: on text, the
// commonest four-byte strings (runs of spaces) would flood them otherwise.
constexpr int CHAIN_BYTES = 5;

}  // namespace

MatchFinder::MatchFinder(bool binary_tree, uint32_t chain, uint32_t nice)
    : chain_(chain),
      nice_(nice),
      short_heads_(chain != 0),
      head_chain_(chain && !binary_tree ? 1u << HASH_BITS : 0),
      links_(chain ? (binary_tree ? 2 * WINDOW_SIZE : WINDOW_SIZE) : 0) {}

void MatchFinder::insert(const uint8_t* buf, uint32_t pos) {
  const uint32_t h = hash_bytes(buf + pos, CHAIN_BYTES, HASH_BITS);
  links_[pos & SLOT_MASK] = head_chain_[h];
  head_chain_[h] = pos;
  short_heads_.insert(buf, pos);
}

Match MatchFinder::search(const uint8_t* buf, uint32_t pos, uint32_t low, uint32_t max_len,
                          Match* near, uint32_t chain_divisor) {
  const uint8_t* cur = buf + pos;
  const uint32_t far = pos > MAX_DISTANCE ? pos - MAX_DISTANCE : 0;
  // Candidates below low or more than MAX_DISTANCE back are rejected; a candidate outside this
  // range ends the walk.
  const uint32_t floor = std::max(low, far);
  *near = {0, 0};
  const uint32_t c4 = short_heads_.enter(buf, pos, floor, max_len >= 3, near);
  const uint32_t h = hash_bytes(cur, CHAIN_BYTES, HASH_BITS);
  uint32_t cand = head_chain_[h];
  links_[pos & SLOT_MASK] = cand;
  head_chain_[h] = pos;

  Match best{0, 0};
  // With fewer than 4 bytes left, only *near is offered, but pos has already been inserted, which
  // keeps the order of positions intact.
  if (max_len < 4) return best;
  // Starting at 3 means take_longer keeps only matches of 4 bytes or more.
  uint32_t best_len = 3;
  if (c4 < pos && c4 >= floor) {
    const uint32_t len = common_length(buf + c4, cur, max_len);
    if (len >= 4) {
      best_len = len;
      best = {len, pos - c4};
      if (len >= nice_ || len >= max_len) return best;
    }
  }
  // With chain 256 and divisor 4, the walk looks at 64 candidates; the max keeps at least one try.
  for (uint32_t tries = std::max(1u, chain_ / chain_divisor); tries > 0; --tries) {
    if (cand >= pos || cand < floor) break;
    if (take_longer(buf, cand, pos, max_len, nice_, &best_len, &best)) break;
    const uint32_t next = links_[cand & SLOT_MASK];
    // A link that is not older ends the walk: its slot was taken by a newer position, or the link
    // is 0, meaning none.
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
    __builtin_prefetch(short_heads_.head4(cur + PREFETCH_HEAD));
    const uint32_t first = *short_heads_.head4(cur + PREFETCH_NODE);
    __builtin_prefetch(&links_[2 * (first & SLOT_MASK)]);
    __builtin_prefetch(buf + first);
  }
  Match near{0, 0};
  uint32_t cand = short_heads_.enter(buf, pos, low, out != nullptr, &near);
  if (near.length) out->push_back(near);

  const uint32_t far = pos > MAX_DISTANCE ? pos - MAX_DISTANCE : 0;
  const uint32_t floor = std::max(low, far);
  // The walk rebuilds the tree with pos as its new root: each candidate it passes is hung from the
  // open smaller or larger slot, and that candidate's opposite child becomes the next open slot.
  uint32_t* right_slot = &links_[2 * (pos & SLOT_MASK)];  // gets smaller strings
  uint32_t* left_slot = &links_[2 * (pos & SLOT_MASK) + 1];
  uint32_t len_right = 0, len_left = 0;
  // Starting from the near match's length keeps the lengths in out strictly growing.
  uint32_t best = out && !out->empty() ? out->back().length : 3;
  for (uint32_t depth = chain_;; --depth) {
    // Closing both open slots with 0 ends the two subtrees where the walk stopped.
    if (depth == 0 || cand >= pos || cand < floor) {
      *right_slot = 0;
      *left_slot = 0;
      return;
    }
    uint32_t* pair = &links_[2 * (cand & SLOT_MASK)];
    const uint8_t* c = buf + cand;
    // Everything still to be visited shares at least the smaller of the two lengths with pos, so
    // the comparison skips those bytes.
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
    // A smaller candidate goes on pos's smaller side, and the walk moves into its larger child,
    // where strings closer to pos lie.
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
  // Updating the tree without collecting matches keeps it whole across positions the parser skips.
  tree_walk(buf, pos, low, max_len, nullptr);
}

void MatchFinder::slide() {
  short_heads_.slide();
  slide_positions(head_chain_);
  slide_positions(links_);
}
