// Match finders over the encoder's window buffer: hash chains for level 4,
// binary trees (all matches, longest per length) for the optimal
// parse. Positions index the buffer; 0 doubles as "none" (the byte at 0 is
// real data, so a stray candidate there is still checked byte by byte).
#pragma once

#include <cstdint>
#include <vector>

#include "lz_format.h"
#include "match.h"
#include "short_heads.h"
#include "zeroed_array.h"

class MatchFinder {
 public:
  // chain: candidates looked at per search (0: a finder left unused, with
  // no tables); nice: stop at a match this long.
  MatchFinder(bool binary_tree, uint32_t chain, uint32_t nice);

  // Hash chains. Every position goes in exactly once, in order, either by
  // insert (inside a match) or by search.
  void insert(const uint8_t* buf, uint32_t pos);
  // Inserts pos and returns its longest chain match (candidates >= low, at
  // most max_len bytes; length 0 when none of at least 4); *near receives
  // a near 3-byte match when there is one.
  // chain_divisor shortens the walk (a lazy look-ahead behind a good match).
  Match search(const uint8_t* buf, uint32_t pos, uint32_t low, uint32_t max_len, Match* near,
               uint32_t chain_divisor = 1);

  // Binary tree: inserts pos and returns its matches with strictly growing
  // lengths (each at the nearest distance found for it). max_len >= 4.
  void tree_matches(const uint8_t* buf, uint32_t pos, uint32_t low, uint32_t max_len,
                    std::vector<Match>& out);
  void tree_skip(const uint8_t* buf, uint32_t pos, uint32_t low, uint32_t max_len);

  // The buffer moved down by WINDOW_SIZE bytes.
  void slide();

 private:
  void tree_walk(const uint8_t* buf, uint32_t pos, uint32_t low, uint32_t max_len,
                 std::vector<Match>* out);

  uint32_t chain_;
  uint32_t nice_;
  ShortHeads short_heads_;
  ZeroedArray<uint32_t> head_chain_;
  ZeroedArray<uint32_t> links_;  // chains: prev; trees: two children per slot
};
