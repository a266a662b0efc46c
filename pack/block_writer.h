// Collects the symbols of one member's LZ77 stream and writes them in
// blocks of at most 32,767 symbols, each with its own code tables: blocks of
// a fixed size, or blocks whose boundaries are chosen where the symbols'
// statistics change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bit_writer.h"
#include "block_plan.h"
#include "lz_format.h"

// block_symbols for blocks whose boundaries the writer chooses.
constexpr int CHOSEN_BLOCKS = 0;

class BlockWriter {
 public:
  // block_symbols: symbols per block, at most MAX_BLOCK_SYMBOLS, or
  // CHOSEN_BLOCKS.
  explicit BlockWriter(BitWriter& bits, int block_symbols = MAX_BLOCK_SYMBOLS);

  void literal(uint8_t byte);
  // A repeat of cache position k (0..3); length from repeat_base(k) up.
  void repeat(int k, int length);
  // A new distance value (copy distance - 1); length from its base up.
  void distance(uint32_t value, int length);
  // Writes the pending symbols as a block (nothing when there are none).
  void flush();

  // Code widths of the last block written (0 for unused symbols), for the
  // parsers' cost estimates.
  const uint8_t* main_widths() const { return main_widths_; }
  const uint8_t* length_widths() const { return length_widths_; }
  int blocks_written() const { return blocks_; }

 private:
  struct Symbol {
    uint16_t main;
    uint8_t length;
    uint8_t extra_bits;
    uint32_t extra;
  };
  void add(const Symbol& s);
  // Writes symbols_[begin, end) as one block.
  void write_block(size_t begin, size_t end);
  // Chosen boundaries: the ends of the cheapest blocks of symbols_.
  void plan_ends(std::vector<size_t>& ends);

  BitWriter& bits_;
  bool chosen_;
  size_t block_symbols_;  // fixed size, or symbols held before choosing
  std::vector<Symbol> symbols_;
  BlockPlan plan_;
  uint8_t main_widths_[MAIN_SYMBOLS] = {};
  uint8_t length_widths_[LENGTH_SYMBOLS] = {};
  int blocks_ = 0;
};
