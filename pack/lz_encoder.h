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
#include "row_finder.h"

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
  struct Node {
    uint32_t cost;
    uint16_t length;    // of the step that ends here (1 = literal)
    int8_t repeat;      // cache position of a repeat step, -1 otherwise
    uint16_t first;     // a match of `first` bytes, a literal, then a repeat of the
                        // same distance (0: a single step)
    uint32_t distance;  // copy distance of a match step
    RecentDistances recent;
  };

  void compress_until(uint32_t stop);
  void parse_lazy(uint32_t stop);
  void parse_optimal(uint32_t stop);
  Candidate best_at(uint32_t pos, uint32_t chain_divisor = 1);
  int score(uint32_t length, uint32_t distance) const;
  uint32_t emit(uint32_t pos, uint32_t length, uint32_t distance);
  void slide();

  int level_;
  uint32_t lazy_;  // look ahead one byte behind matches shorter than this
  uint32_t good_;
  uint32_t nice_;  // optimal parse: a match this long is taken as it is
  ZeroedArray<uint8_t> buf_;
  uint32_t fill_ = 0;         // bytes in the buffer
  uint32_t pos_ = 0;          // next byte to encode
  uint32_t low_ = 0;          // lowest position a match may start at
  uint32_t skip_insert_ = 0;  // fast levels: longest match whose inside is indexed
  bool have_next_ = false;    // lazy parse: next_ is the searched position pos_
  Candidate next_;
  MatchFinder finder_;            // level 4: chains; level 5: trees
  std::unique_ptr<RowFinder> rows_;  // levels 1 to 3
  RecentDistances recent_;
  std::unique_ptr<BitWriter> bits_;
  std::unique_ptr<BlockWriter> blocks_;

  // Optimal parse (level 5): the matches of a region are gathered once,
  // then the region is parsed twice, the second time with the symbol costs
  // that the first parse produced.
  struct Step {
    uint32_t length;  // 1: literal
    uint32_t distance;
  };
  struct Forced {
    uint32_t offset, length, distance;
  };
  uint32_t gather_matches(uint32_t region);
  void parse_region(uint32_t end, std::vector<Step>& steps);
  void solve_segment(uint32_t start, uint32_t end, RecentDistances& reps, std::vector<Step>& steps);
  void costs_from(const std::vector<Step>& steps, RecentDistances reps);
  std::vector<Node> nodes_;
  std::vector<uint32_t> match_start_;  // per region offset, into match_pool_
  std::vector<Match> match_pool_;
  std::vector<Match> matches_;
  std::vector<Forced> forced_;
  std::vector<Step> steps_;
  bool costs_ready_ = false;
  uint16_t main_cost_[MAIN_SYMBOLS];
  uint16_t length_cost_[LENGTH_SYMBOLS];
};
