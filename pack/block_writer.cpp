#include "block_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "code_widths.h"
#include "width_table.h"

namespace {

// Chosen boundaries fall between chunks of this many symbols; a block holds
// at most MAX_CHUNKS of them.
constexpr size_t CHUNK = 512;
constexpr size_t MAX_CHUNKS = MAX_BLOCK_SYMBOLS / CHUNK;
// Symbols held before boundaries are chosen: the blocks found then are
// written, except the last, which may still grow with what follows.
constexpr size_t HELD = 4 * MAX_CHUNKS * CHUNK;
// A block's tables as the estimate prices them: a fixed part and a share per
// used symbol (the fixed part also covers what the entropy leaves out, such
// as Huffman widths' rounding; both tuned on the benchmark corpus).
constexpr double TABLE_FIXED_BITS = 200;
constexpr double TABLE_BITS_PER_SYMBOL = 2;

// n * log2(n) for the counts a block can hold.
struct EntropyTable {
  std::vector<double> nlog;
  EntropyTable() : nlog(MAX_BLOCK_SYMBOLS + 1) {
    for (size_t n = 1; n <= MAX_BLOCK_SYMBOLS; ++n) nlog[n] = static_cast<double>(n) * std::log2(static_cast<double>(n));
  }
};
const EntropyTable& entropy_table() {
  static const EntropyTable table;
  return table;
}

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
  plan_blocks(ends);
  size_t begin = 0;
  for (size_t b = 0; b + 1 < ends.size(); ++b) {
    write_block(begin, ends[b]);
    begin = ends[b];
  }
  symbols_.erase(symbols_.begin(), symbols_.begin() + static_cast<long>(begin));
}

void BlockWriter::literal(uint8_t byte) { add({byte, 0, 0, 0}); }

void BlockWriter::repeat(int k, int length) {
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
  if (s.extra_bits != 0) s.extra = value - (1u << s.extra_bits);
  add(s);
}

void BlockWriter::flush() {
  if (symbols_.empty()) return;
  if (!chosen_) {
    write_block(0, symbols_.size());
  } else {
    std::vector<size_t> ends;
    plan_blocks(ends);
    size_t begin = 0;
    for (size_t end : ends) {
      write_block(begin, end);
      begin = end;
    }
  }
  symbols_.clear();
}

// Dynamic programming over chunk boundaries: the cheapest blocks up to each
// boundary, a block priced by the entropy of its symbols plus an estimate of
// its tables.
void BlockWriter::plan_blocks(std::vector<size_t>& ends) const {
  const size_t n = symbols_.size();
  const size_t chunks = (n + CHUNK - 1) / CHUNK;
  const std::vector<double>& nlog = entropy_table().nlog;
  // Each chunk's symbols as (histogram index, count), main symbols first.
  constexpr uint32_t SLOTS = MAIN_SYMBOLS + LENGTH_SYMBOLS;
  struct Entry {
    uint16_t slot, count;
  };
  std::vector<Entry> entries;
  std::vector<size_t> chunk_start(chunks + 1, 0);
  std::vector<uint32_t> chunk_matches(chunks, 0);
  std::vector<uint32_t> count(SLOTS, 0);
  for (size_t c = 0; c < chunks; ++c) {
    chunk_start[c] = entries.size();
    for (size_t k = c * CHUNK; k < std::min((c + 1) * CHUNK, n); ++k) {
      const Symbol& s = symbols_[k];
      if (count[s.main]++ == 0) entries.push_back({s.main, 0});
      if (s.main >= FIRST_REPEAT_SYMBOL) {
        ++chunk_matches[c];
        if (count[MAIN_SYMBOLS + s.length]++ == 0)
          entries.push_back({static_cast<uint16_t>(MAIN_SYMBOLS + s.length), 0});
      }
    }
    for (size_t e = chunk_start[c]; e < entries.size(); ++e) {
      entries[e].count = static_cast<uint16_t>(count[entries[e].slot]);
      count[entries[e].slot] = 0;
    }
  }
  chunk_start[chunks] = entries.size();

  std::vector<double> best(chunks + 1, 0.0);
  std::vector<size_t> from(chunks + 1, 0);
  for (size_t j = 1; j <= chunks; ++j) {
    std::fill(count.begin(), count.end(), 0u);
    double sum = 0;  // f * log2(f) summed over the block's symbols
    uint32_t used = 0, matches = 0;
    const size_t end = std::min(j * CHUNK, n);
    for (size_t i = j; i-- > 0 && j - i <= MAX_CHUNKS;) {
      for (size_t e = chunk_start[i]; e < chunk_start[i + 1]; ++e) {
        uint32_t& c = count[entries[e].slot];
        used += c == 0;
        sum -= nlog[c];
        c += entries[e].count;
        sum += nlog[c];
      }
      matches += chunk_matches[i];
      const size_t symbols = end - i * CHUNK;
      const double bits = nlog[symbols] + nlog[matches] - sum + 2 * TABLE_FIXED_BITS + TABLE_BITS_PER_SYMBOL * used;
      if (i + 1 == j || best[i] + bits < best[j]) {
        best[j] = best[i] + bits;
        from[j] = i;
      }
    }
  }
  ends.clear();
  for (size_t j = chunks; j > 0; j = from[j]) ends.push_back(std::min(j * CHUNK, n));
  std::reverse(ends.begin(), ends.end());
}

void BlockWriter::write_block(size_t begin, size_t end) {
  uint32_t main_freq[MAIN_SYMBOLS] = {};
  uint32_t length_freq[LENGTH_SYMBOLS] = {};
  for (size_t k = begin; k < end; ++k) {
    const Symbol& s = symbols_[k];
    ++main_freq[s.main];
    if (s.main >= FIRST_REPEAT_SYMBOL) ++length_freq[s.length];
  }
  build_code_widths(main_freq, MAIN_SYMBOLS, TABLE_BITS, main_widths_);
  build_code_widths(length_freq, LENGTH_SYMBOLS, TABLE_BITS, length_widths_);
  tune_code_widths(main_freq, MAIN_SYMBOLS, main_widths_);
  tune_code_widths(length_freq, LENGTH_SYMBOLS, length_widths_);
  uint16_t main_codes[MAIN_SYMBOLS];
  uint16_t length_codes[LENGTH_SYMBOLS];
  // The decoder sorts only the transmitted widths; the codes depend on it.
  codes_for(main_widths_, transmitted_last(main_widths_, MAIN_SYMBOLS), TABLE_BITS, main_codes);
  codes_for(length_widths_, transmitted_last(length_widths_, LENGTH_SYMBOLS), TABLE_BITS,
            length_codes);

  write_code_widths(bits_, main_widths_, MAIN_SYMBOLS);
  write_code_widths(bits_, length_widths_, LENGTH_SYMBOLS);
  bits_.put(static_cast<uint32_t>(end - begin), BLOCK_SIZE_BITS);
  for (size_t k = begin; k < end; ++k) {
    const Symbol& s = symbols_[k];
    bits_.put(main_codes[s.main], main_widths_[s.main]);
    if (s.main >= FIRST_REPEAT_SYMBOL) {
      bits_.put(s.extra, s.extra_bits);
      bits_.put(length_codes[s.length], length_widths_[s.length]);
    }
  }
  ++blocks_;
}
