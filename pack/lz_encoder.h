// LZ77 encoder (method 1): turns each member's bytes into the bit stream the
// decoder reads. The 1 MiB window lives in a buffer of twice its size that
// slides down as input arrives; in a solid archive earlier members stay in
// it and matches may reach into them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "bit_writer.h"
#include "block_writer.h"
#include "match_finder.h"

class LzEncoder {
 public:
  explicit LzEncoder(int level);  // 1..5
  ~LzEncoder();

  // Starts a member whose stream goes to *out. keep_history: matches may
  // reach into earlier members (solid archive).
  void begin_member(bool keep_history, std::vector<uint8_t>* out);
  void feed(const uint8_t* data, size_t size);
  // Encodes what is left and ends the member's stream.
  void finish_member();

 private:
  struct Candidate {
    uint32_t length = 0;
    uint32_t distance = 0;
    int score = 0;
  };
  struct Node;

  void compress_until(uint32_t stop);
  void parse_lazy(uint32_t stop);
  void parse_optimal(uint32_t stop);
  Candidate best_at(uint32_t pos);
  int score(uint32_t length, uint32_t distance) const;
  uint32_t emit(uint32_t pos, uint32_t length, uint32_t distance);
  void refresh_costs();
  void slide();

  int level_;
  bool lazy_;
  std::vector<uint8_t> buf_;
  uint32_t fill_ = 0;         // bytes in the buffer
  uint32_t pos_ = 0;          // next byte to encode
  uint32_t low_ = 0;          // lowest position a match may start at
  uint32_t skip_insert_ = 0;  // fast levels: longest match whose inside is indexed
  bool have_next_ = false;    // lazy parse: next_ is the searched position pos_
  Candidate next_;
  MatchFinder finder_;
  RecentDistances recent_;
  std::unique_ptr<BitWriter> bits_;
  std::unique_ptr<BlockWriter> blocks_;

  // Optimal parse: bit costs of the symbols, from the last block's codes.
  std::vector<Node> nodes_;
  std::vector<Match> matches_;
  int cost_blocks_ = -1;
  uint16_t main_cost_[MAIN_SYMBOLS];
  uint16_t length_cost_[LENGTH_SYMBOLS];
};
