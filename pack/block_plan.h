// Block boundaries chosen where the statistics of the symbols change: each
// block carries its own code tables, so a boundary pays where the symbols
// before and after it are coded better apart than together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class BlockPlan {
 public:
  // Appends a symbol of the main alphabet and, for a match, its length
  // symbol (ignored below FIRST_REPEAT_SYMBOL).
  void add(uint16_t main, uint8_t length) {
    main_.push_back(main);
    length_.push_back(length);
  }
  void clear() {
    main_.clear();
    length_.clear();
  }
  size_t size() const { return main_.size(); }
  // The ends of the cheapest blocks of the symbols added, in order; the
  // last is size(). Every block holds at most MAX_BLOCK_SYMBOLS.
  void ends(std::vector<size_t>& out) const;

 private:
  std::vector<uint16_t> main_;
  std::vector<uint8_t> length_;
};
