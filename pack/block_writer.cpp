/*
 * Gathers LZ symbols and writes them as blocks, each with its main and length code widths, a
 * symbol count, then the codes. With a fixed size, a block is written each time that many symbols
 * are held. In chosen mode up to HELD symbols are held and BlockPlan picks boundaries; every block
 * but the last is written, and the last stays to grow. flush writes whatever is still held, so it
 * must follow the last symbol.
 */
#include "block_writer.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "code_widths.h"
#include "width_table.h"
#include "width_search.h"

namespace {

// Symbols held before boundaries are chosen: the blocks found then are
// written, except the last, which may still grow with what follows.
constexpr size_t HELD = 126 * 1024;

}  // namespace

BlockWriter::BlockWriter(BitWriter& bits, int block_symbols)
    : bits_(bits),
      chosen_(block_symbols == CHOSEN_BLOCKS),
      block_symbols_(chosen_ ? HELD : static_cast<size_t>(std::clamp(block_symbols, 1, MAX_BLOCK_SYMBOLS))) {
  symbols_.reserve(block_symbols_);
}

void BlockWriter::add(const Symbol& s) {
  symbols_.push_back(s);
  if (symbols_.size() < block_symbols_) return;
  if (!chosen_) {
    flush();
    return;
  }
  std::vector<size_t> ends;
  plan_ends(ends);
  size_t begin = 0;
  // With ends {40000, 90000, 129024}, blocks 0..40000 and 40000..90000 are written, and the last
  // 39024 symbols are kept and moved to the front.
  for (size_t b = 0; b + 1 < ends.size(); ++b) {
    write_block(begin, ends[b]);
    begin = ends[b];
  }
  symbols_.erase(symbols_.begin(), symbols_.begin() + static_cast<long>(begin));
}

void BlockWriter::literal(uint8_t byte) { add({byte, 0, 0, 0}); }

void BlockWriter::repeat(int k, int length) {
  // The length symbol is the length minus the base for that recent-distance slot, and it must fall
  // within the length alphabet.
  const int l = length - repeat_base(k);
  if (k < 0 || k >= RECENT_DISTANCES || l < 0 || l >= LENGTH_SYMBOLS) std::abort();  // parser bug
  add({static_cast<uint16_t>(FIRST_REPEAT_SYMBOL + k), static_cast<uint8_t>(l), 0, 0});
}

void BlockWriter::distance(uint32_t value, int length) {
  const int l = length - new_distance_base(value);
  if (value > MAX_DISTANCE - 1 || l < 0 || l >= LENGTH_SYMBOLS) std::abort();  // parser bug
  const int n = distance_class(value);
  Symbol s{static_cast<uint16_t>(FIRST_DISTANCE_SYMBOL + n), static_cast<uint8_t>(l), 0, 0};
  s.extra_bits = static_cast<uint8_t>(distance_extra_bits(n));
  // The extra bits carry the value minus 2^extra_bits; with no extra bits, extra stays 0.
  if (s.extra_bits != 0) s.extra = value - (1u << s.extra_bits);
  add(s);
}

void BlockWriter::flush() {
  if (symbols_.empty()) return;
  if (!chosen_) {
    write_block(0, symbols_.size());
  } else {
    std::vector<size_t> ends;
    plan_ends(ends);
    size_t begin = 0;
    for (size_t end : ends) {
      write_block(begin, end);
      begin = end;
    }
  }
  symbols_.clear();
}

void BlockWriter::plan_ends(std::vector<size_t>& ends) {
  plan_.clear();
  for (const Symbol& s : symbols_) plan_.add(s.main, s.length);
  plan_.ends(ends);
}

void BlockWriter::write_block(size_t begin, size_t end) {
  uint32_t main_freq[MAIN_SYMBOLS] = {};
  uint32_t length_freq[LENGTH_SYMBOLS] = {};
  // Length counts come only from match symbols, the same symbols that write a length code below.
  for (size_t k = begin; k < end; ++k) {
    const Symbol& s = symbols_[k];
    ++main_freq[s.main];
    if (s.main >= FIRST_REPEAT_SYMBOL) ++length_freq[s.length];
  }
  build_code_widths(main_freq, MAIN_SYMBOLS, TABLE_BITS, main_widths_);
  build_code_widths(length_freq, LENGTH_SYMBOLS, TABLE_BITS, length_widths_);
  tune_code_widths(main_freq, MAIN_SYMBOLS, main_widths_);
  tune_code_widths(length_freq, LENGTH_SYMBOLS, length_widths_);
  if (chosen_) {
    // Then tuned again: the searched widths may leave code space for
    // frequent symbols to take.
    search_code_widths(main_freq, MAIN_SYMBOLS, main_widths_);
    search_code_widths(length_freq, LENGTH_SYMBOLS, length_widths_);
    tune_code_widths(main_freq, MAIN_SYMBOLS, main_widths_);
    tune_code_widths(length_freq, LENGTH_SYMBOLS, length_widths_);
  }
  uint16_t main_codes[MAIN_SYMBOLS];
  uint16_t length_codes[LENGTH_SYMBOLS];
  // The decoder sorts only the transmitted widths; the codes depend on it.
  codes_for(main_widths_, transmitted_last(main_widths_, MAIN_SYMBOLS), TABLE_BITS, main_codes);
  codes_for(length_widths_, transmitted_last(length_widths_, LENGTH_SYMBOLS), TABLE_BITS,
            length_codes);

  write_code_widths(bits_, main_widths_, MAIN_SYMBOLS);
  write_code_widths(bits_, length_widths_, LENGTH_SYMBOLS);
  // The count is end - begin, which the clamp in fixed mode and BlockPlan in chosen mode keep at
  // most MAX_BLOCK_SYMBOLS.
  bits_.put(static_cast<uint32_t>(end - begin), BLOCK_SIZE_BITS);
  for (size_t k = begin; k < end; ++k) {
    const Symbol& s = symbols_[k];
    bits_.put(main_codes[s.main], main_widths_[s.main]);
    // For a match, the extra distance bits go between the main code and the length code.
    if (s.main >= FIRST_REPEAT_SYMBOL) {
      bits_.put(s.extra, s.extra_bits);
      bits_.put(length_codes[s.length], length_widths_[s.length]);
    }
  }
  // blocks_ counts every block written, in either mode.
  ++blocks_;
}
