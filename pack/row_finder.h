// Match finder of the fast levels: a hash table of rows. Each row keeps the
// latest positions whose first six bytes hash to it, in a ring, with one
// tag byte per entry from further hash bits. A search compares the row's tags
// at once and looks only at the entries whose tag agrees, newest first.
// Unlike a hash chain, the candidates' addresses are all known at the
// start, so their loads overlap instead of waiting on one another.
#pragma once

#include <cstdint>

#include "match.h"
#include "short_heads.h"
#include "zeroed_array.h"

class RowFinder {
 public:
  // Rows of 1 << row_log entries (4 to 6), 1 << entries_log entries in
  // all; attempts: candidates compared per search at most; nice: a match
  // this long ends the search.
  RowFinder(int row_log, int entries_log, uint32_t attempts, uint32_t nice);

  // Every position goes in at most once, in order, either by insert
  // (inside a match) or by search.
  void insert(const uint8_t* buf, uint32_t pos);
  // Inserts pos and returns its longest match (candidates >= low, at most
  // max_len bytes; length 0 when none of at least 4); *near receives a near
  // 3-byte match when there is one. attempt_divisor shortens the search (a
  // lazy look-ahead behind a good match).
  Match search(const uint8_t* buf, uint32_t pos, uint32_t low, uint32_t max_len, Match* near,
               uint32_t attempt_divisor = 1);

  // The buffer moved down by WINDOW_SIZE bytes.
  void slide();

 private:
  uint32_t row_of(const uint8_t* p, uint8_t* tag) const;
  void put(uint32_t row, uint8_t tag, uint32_t pos);
  void prefetch(const uint8_t* buf, uint32_t pos) const;

  int row_log_;
  int row_bits_;
  uint32_t attempts_;
  uint32_t nice_;
  ZeroedArray<uint32_t> positions_;  // rows of 1 << row_log entries
  ZeroedArray<uint8_t> tags_;
  ZeroedArray<uint8_t> heads_;  // per row: where its newest entry is
  ShortHeads short_heads_;
};
