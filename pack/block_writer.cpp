#include "block_writer.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <vector>

#include "ace_codes.h"
#include "code_widths.h"

namespace {

// The decoder's codes for widths[0..last]; the widths themselves stay as
// they are sent (the decoder's lone-symbol rule only touches its copy).
void codes_for(const uint8_t* widths, int last, int table_bits, uint16_t* codes) {
  uint8_t copy[MAIN_SYMBOLS];
  std::copy(widths, widths + last + 1, copy);
  if (assign_codes(table_bits, last, copy, codes) != 0) std::abort();  // widths we built never overfill
}

}  // namespace

BlockWriter::BlockWriter(BitWriter& bits) : bits_(bits) { symbols_.reserve(MAX_BLOCK_SYMBOLS); }

void BlockWriter::add(const Symbol& s) {
  symbols_.push_back(s);
  ++main_freq_[s.main];
  if (s.main >= 256) ++length_freq_[s.length];
  if (symbols_.size() == MAX_BLOCK_SYMBOLS) flush();
}

void BlockWriter::literal(uint8_t byte) { add({byte, 0, 0, 0}); }

void BlockWriter::repeat(int k, int length) {
  const int l = length - repeat_base(k);
  if (k < 0 || k > 3 || l < 0 || l >= LENGTH_SYMBOLS) std::abort();  // parser bug
  add({static_cast<uint16_t>(256 + k), static_cast<uint8_t>(l), 0, 0});
}

void BlockWriter::distance(uint32_t value, int length) {
  const int l = length - new_distance_base(value);
  if (value > MAX_DISTANCE - 1 || l < 0 || l >= LENGTH_SYMBOLS) std::abort();  // parser bug
  const int n = distance_class(value);
  Symbol s{static_cast<uint16_t>(260 + n), static_cast<uint8_t>(l), 0, 0};
  if (n > 1) {
    s.extra_bits = static_cast<uint8_t>(n - 1);
    s.extra = value - (1u << (n - 1));
  }
  add(s);
}

int transmitted_last(const uint8_t* widths, int symbols) {
  int last = 0;
  for (int s = 0; s < symbols; ++s)
    if (widths[s] != 0) last = s;
  return last;
}

void write_code_widths(BitWriter& bits, const uint8_t* widths, int symbols) {
  int last = 0;
  int low = 99, high = 0;
  for (int s = 0; s < symbols; ++s) {
    if (widths[s] == 0) continue;
    last = s;
    low = std::min<int>(low, widths[s]);
    high = std::max<int>(high, widths[s]);
  }
  // Widths become values 1..count-1 above the offset; 0 stays unused. The
  // values travel as differences modulo count to the previous one.
  int offset = 0, count = 0;
  if (high > 0) {
    offset = low - 1;
    count = high - offset + 1;
  }
  std::vector<int> raw(static_cast<size_t>(last) + 1, 0);
  int previous = 0;
  for (int s = 0; s <= last; ++s) {
    const int value = widths[s] ? widths[s] - offset : 0;
    raw[s] = count ? ((value - previous) % count + count) % count : 0;
    previous = value;
  }
  // Tokens: a raw value below count, or symbol `count` with a 4-bit run of
  // 4..19 zeros (a run may reach past the last symbol; the decoder stops).
  struct Token {
    int symbol;
    int run;
  };
  std::vector<Token> tokens;
  for (int s = 0; s <= last;) {
    if (raw[s] != 0) {
      tokens.push_back({raw[s], 0});
      ++s;
      continue;
    }
    int run = 0;
    while (s + run <= last && raw[s + run] == 0) ++run;
    if (count == 0) {
      // Nothing but zeros: runs only, the last one may overshoot.
      while (run > 0) {
        const int take = std::min(run, 19);
        tokens.push_back({count, std::max(take, 4) - 4});
        run -= take;
        s += take;
      }
      continue;
    }
    while (run >= 4) {
      int take = std::min(run, 19);
      if (run - take > 0 && run - take < 4) take = run - 4;  // leave a whole run
      tokens.push_back({count, take - 4});
      run -= take;
      s += take;
    }
    for (; run > 0; --run, ++s) tokens.push_back({0, 0});
  }

  uint32_t freq[16] = {};
  for (const Token& t : tokens) ++freq[t.symbol];
  uint8_t code_widths[16] = {};
  build_code_widths(freq, count + 1, WIDTH_TABLE_BITS, code_widths);
  uint16_t codes[16] = {};
  codes_for(code_widths, count, WIDTH_TABLE_BITS, codes);

  bits.put(static_cast<uint32_t>(last), 9);
  bits.put(static_cast<uint32_t>(offset), 4);
  bits.put(static_cast<uint32_t>(count), 4);
  for (int w = 0; w <= count; ++w) bits.put(code_widths[w], 3);
  for (const Token& t : tokens) {
    bits.put(codes[t.symbol], code_widths[t.symbol]);
    if (t.symbol == count) bits.put(static_cast<uint32_t>(t.run), 4);
  }
}

void BlockWriter::flush() {
  if (symbols_.empty()) return;
  build_code_widths(main_freq_, MAIN_SYMBOLS, TABLE_BITS, main_widths_);
  build_code_widths(length_freq_, LENGTH_SYMBOLS, TABLE_BITS, length_widths_);
  uint16_t main_codes[MAIN_SYMBOLS];
  uint16_t length_codes[LENGTH_SYMBOLS];
  // The decoder sorts only the transmitted widths; the codes depend on it.
  codes_for(main_widths_, transmitted_last(main_widths_, MAIN_SYMBOLS), TABLE_BITS, main_codes);
  codes_for(length_widths_, transmitted_last(length_widths_, LENGTH_SYMBOLS), TABLE_BITS,
            length_codes);

  write_code_widths(bits_, main_widths_, MAIN_SYMBOLS);
  write_code_widths(bits_, length_widths_, LENGTH_SYMBOLS);
  bits_.put(static_cast<uint32_t>(symbols_.size()), 15);
  for (const Symbol& s : symbols_) {
    bits_.put(main_codes[s.main], main_widths_[s.main]);
    if (s.main >= 256) {
      bits_.put(s.extra, s.extra_bits);
      bits_.put(length_codes[s.length], length_widths_[s.length]);
    }
  }
  symbols_.clear();
  std::fill(std::begin(main_freq_), std::end(main_freq_), 0u);
  std::fill(std::begin(length_freq_), std::end(length_freq_), 0u);
  ++blocks_;
}
