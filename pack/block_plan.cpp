#include "block_plan.h"

#include <algorithm>
#include <cmath>

#include "lz_format.h"

namespace {

// Chosen boundaries fall between chunks of this many symbols; a block holds
// at most MAX_CHUNKS of them.
constexpr size_t CHUNK = 512;
constexpr size_t MAX_CHUNKS = MAX_BLOCK_SYMBOLS / CHUNK;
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

// Dynamic programming over chunk boundaries: the cheapest blocks up to each
// boundary, a block priced by the entropy of its symbols plus an estimate of
// its tables.
void BlockPlan::ends(std::vector<size_t>& ends) const {
  const size_t n = main_.size();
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
      if (count[main_[k]]++ == 0) entries.push_back({main_[k], 0});
      if (main_[k] >= FIRST_REPEAT_SYMBOL) {
        ++chunk_matches[c];
        if (count[MAIN_SYMBOLS + length_[k]]++ == 0)
          entries.push_back({static_cast<uint16_t>(MAIN_SYMBOLS + length_[k]), 0});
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
