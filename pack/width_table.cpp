#include "width_table.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "ace_codes.h"
#include "code_widths.h"
#include "lz_format.h"

namespace {

struct Token {
  uint8_t symbol;
  uint8_t run;
};

struct Shape {
  int last = 0, offset = 0, count = 0;
};

Shape shape_of(const uint8_t* widths, int symbols) {
  int last = 0, low = 99, high = 0;
  for (int s = 0; s < symbols; ++s) {
    if (widths[s] == 0) continue;
    last = s;
    low = std::min<int>(low, widths[s]);
    high = std::max<int>(high, widths[s]);
  }
  // Widths become values 1..count-1 above the offset; 0 stays unused. The
  // values travel as differences modulo count to the previous one.
  Shape shape;
  shape.last = last;
  if (high > 0) {
    shape.offset = low - 1;
    shape.count = high - shape.offset + 1;
  }
  return shape;
}

// The tokens of `run` zero raw values when count > 0: runs of
// ZERO_RUN_MIN..ZERO_RUN_MAX (symbol `count`), single zeros for the rest.
template <typename Emit>
void split_zeros(int run, int count, Emit emit) {
  while (run >= ZERO_RUN_MIN) {
    int take = std::min(run, ZERO_RUN_MAX);
    if (run - take > 0 && run - take < ZERO_RUN_MIN) take = run - ZERO_RUN_MIN;  // leave a whole run
    emit(Token{static_cast<uint8_t>(count), static_cast<uint8_t>(take - ZERO_RUN_MIN)});
    run -= take;
  }
  for (; run > 0; --run) emit(Token{0, 0});
}

// Hands the tokens of the widths to emit in order: a raw value below count,
// or symbol `count` with a run of ZERO_RUN_MIN..ZERO_RUN_MAX zeros (a run
// may reach past the last symbol; the decoder stops).
template <typename Emit>
void for_each_token(const uint8_t* widths, const Shape& shape, Emit emit) {
  const int offset = shape.offset, count = shape.count;
  int previous = 0;
  int pending_zeros = 0;
  auto flush_zeros = [&]() {
    int run = pending_zeros;
    pending_zeros = 0;
    if (count == 0) {
      // Nothing but zeros: runs only, the last one may overshoot.
      while (run > 0) {
        const int take = std::min(run, ZERO_RUN_MAX);
        emit(Token{static_cast<uint8_t>(count), static_cast<uint8_t>(std::max(take, ZERO_RUN_MIN) - ZERO_RUN_MIN)});
        run -= take;
      }
      return;
    }
    split_zeros(run, count, emit);
  };
  for (int s = 0; s <= shape.last; ++s) {
    const int value = widths[s] ? widths[s] - offset : 0;
    // Both values lie in 0..count-1, so one correction takes the difference
    // modulo count (no division: this runs for every symbol of every trial
    // table while widths are tuned).
    const int difference = value - previous;
    const int raw = difference < 0 ? difference + count : difference;
    previous = value;
    if (raw == 0) {
      ++pending_zeros;
      continue;
    }
    flush_zeros();
    emit(Token{static_cast<uint8_t>(raw), 0});
  }
  flush_zeros();
}

// What sending the widths takes: the width code's widths, how often each of
// its symbols is sent, the zero runs among them.
struct Plan {
  Shape shape;
  uint32_t freq[16] = {};
  uint32_t runs = 0;
  uint8_t code_widths[16] = {};
};

void plan_widths(const uint8_t* widths, int symbols, Plan& plan) {
  plan = Plan{};
  plan.shape = shape_of(widths, symbols);
  const int count = plan.shape.count;
  for_each_token(widths, plan.shape, [&](Token t) {
    ++plan.freq[t.symbol];
    plan.runs += t.symbol == count;
  });
  build_code_widths(plan.freq, count + 1, WIDTH_TABLE_BITS, plan.code_widths);
}

uint32_t plan_cost(const Plan& plan) {
  uint32_t bits = WIDTHS_LAST_BITS + WIDTHS_OFFSET_BITS + WIDTHS_COUNT_BITS +
                  WIDTH_CODE_WIDTH_BITS * static_cast<uint32_t>(plan.shape.count + 1) + ZERO_RUN_BITS * plan.runs;
  for (int w = 0; w <= plan.shape.count; ++w) bits += plan.freq[w] * plan.code_widths[w];
  return bits;
}

// The cost of sending the widths while tune_code_widths changes them one
// at a time. A new width alters two raw values, so only the tokens around
// them are counted again; a new lowest or highest width moves every value
// and counts all again.
class TableCost {
 public:
  TableCost(uint8_t* widths, int symbols) : widths_(widths) {
    if (symbols > MAIN_SYMBOLS) std::abort();  // not an alphabet of ours
    for (int s = 0; s < symbols; ++s) ++state_.per_width[widths[s]];
    state_.shape = shape_of(widths, symbols);
    recount();
  }

  // widths[s] = w; the old and the new width are both in use (not 0).
  void set(int s, int w) {
    saved_ = state_;
    saved_symbol_ = s;
    saved_width_ = widths_[s];
    --state_.per_width[widths_[s]];
    ++state_.per_width[w];
    int low = 1, high = TABLE_BITS;
    while (state_.per_width[low] == 0) ++low;
    while (state_.per_width[high] == 0) --high;
    if (low - 1 != state_.shape.offset || high - low + 2 != state_.shape.count) {
      widths_[s] = static_cast<uint8_t>(w);
      state_.shape.offset = low - 1;
      state_.shape.count = high - low + 2;
      recount();
      return;
    }
    // The stretch whose tokens change: s and s + 1 with the zeros next to
    // them (its neighbours are non-zero and stay so).
    int lo = s, hi = std::min(s + 1, state_.shape.last);
    while (lo > 0 && state_.raw[lo - 1] == 0) --lo;
    while (hi < state_.shape.last && state_.raw[hi + 1] == 0) ++hi;
    count(lo, hi, -1);
    widths_[s] = static_cast<uint8_t>(w);
    state_.raw[s] = raw_at(s);
    if (s < state_.shape.last) state_.raw[s + 1] = raw_at(s + 1);
    count(lo, hi, +1);
  }

  // Takes back the last set().
  void undo() {
    state_ = saved_;
    widths_[saved_symbol_] = saved_width_;
  }

  int64_t cost() const {
    uint32_t freq[16];
    uint8_t code_widths[16];
    for (int t = 0; t <= state_.shape.count; ++t) freq[t] = static_cast<uint32_t>(state_.freq[t]);
    build_code_widths(freq, state_.shape.count + 1, WIDTH_TABLE_BITS, code_widths);
    int64_t bits = WIDTHS_LAST_BITS + WIDTHS_OFFSET_BITS + WIDTHS_COUNT_BITS +
                   WIDTH_CODE_WIDTH_BITS * (state_.shape.count + 1) + ZERO_RUN_BITS * state_.runs;
    for (int t = 0; t <= state_.shape.count; ++t) bits += static_cast<int64_t>(freq[t]) * code_widths[t];
    return bits;
  }

 private:
  int value(int s) const { return widths_[s] ? widths_[s] - state_.shape.offset : 0; }
  uint8_t raw_at(int s) const {
    const int difference = value(s) - (s > 0 ? value(s - 1) : 0);
    return static_cast<uint8_t>(difference < 0 ? difference + state_.shape.count : difference);
  }
  void recount() {
    std::fill(state_.freq, state_.freq + 16, 0);
    state_.runs = 0;
    for (int s = 0; s <= state_.shape.last; ++s) state_.raw[s] = raw_at(s);
    count(0, state_.shape.last, +1);
  }
  // Adds (sign 1) or takes away (-1) the tokens of raw values lo..hi, which
  // begins and ends next to a non-zero value or at an end.
  void count(int lo, int hi, int sign) {
    auto add = [&](Token t) {
      state_.freq[t.symbol] += sign;
      if (t.symbol == state_.shape.count) state_.runs += sign;
    };
    int zeros = 0;
    for (int s = lo; s <= hi; ++s) {
      if (state_.raw[s] == 0) {
        ++zeros;
        continue;
      }
      split_zeros(zeros, state_.shape.count, add);
      zeros = 0;
      add(Token{state_.raw[s], 0});
    }
    split_zeros(zeros, state_.shape.count, add);
  }

  uint8_t* widths_;
  struct State {
    Shape shape;
    int per_width[TABLE_BITS + 1] = {};
    uint8_t raw[MAIN_SYMBOLS] = {};
    int freq[16] = {};
    int runs = 0;
  };
  State state_, saved_;
  int saved_symbol_ = 0;
  uint8_t saved_width_ = 0;
};

}  // namespace

int transmitted_last(const uint8_t* widths, int symbols) {
  int last = 0;
  for (int s = 0; s < symbols; ++s)
    if (widths[s] != 0) last = s;
  return last;
}

void codes_for(const uint8_t* widths, int last, int table_bits, uint16_t* codes) {
  uint8_t copy[MAIN_SYMBOLS];
  std::copy(widths, widths + last + 1, copy);
  if (assign_codes(table_bits, last, copy, codes) != 0) std::abort();  // widths we built never overfill
}

void write_code_widths(BitWriter& bits, const uint8_t* widths, int symbols) {
  Plan plan;
  plan_widths(widths, symbols, plan);
  const int count = plan.shape.count;
  uint16_t codes[16] = {};
  codes_for(plan.code_widths, count, WIDTH_TABLE_BITS, codes);
  bits.put(static_cast<uint32_t>(plan.shape.last), WIDTHS_LAST_BITS);
  bits.put(static_cast<uint32_t>(plan.shape.offset), WIDTHS_OFFSET_BITS);
  bits.put(static_cast<uint32_t>(count), WIDTHS_COUNT_BITS);
  for (int w = 0; w <= count; ++w) bits.put(plan.code_widths[w], WIDTH_CODE_WIDTH_BITS);
  for_each_token(widths, plan.shape, [&](Token t) {
    bits.put(codes[t.symbol], plan.code_widths[t.symbol]);
    if (t.symbol == count) bits.put(t.run, ZERO_RUN_BITS);
  });
}

uint32_t code_widths_cost(const uint8_t* widths, int symbols) {
  Plan plan;
  plan_widths(widths, symbols, plan);
  return plan_cost(plan);
}

void width_table_shape(const uint8_t* widths, int symbols, WidthTableShape& shape) {
  Plan plan;
  plan_widths(widths, symbols, plan);
  shape.offset = plan.shape.offset;
  shape.count = plan.shape.count;
  std::copy(std::begin(plan.code_widths), std::end(plan.code_widths), shape.token_widths);
  shape.bits = plan_cost(plan);
}

void tune_code_widths(const uint32_t* freq, int symbols, uint8_t* widths) {
  std::vector<int> used;
  for (int s = 0; s < symbols; ++s)
    if (widths[s] != 0) used.push_back(s);
  if (used.size() < 3) return;  // lone-symbol rules stay untouched
  TableCost table_cost(widths, symbols);
  // Kraft sum in units of 2^-TABLE_BITS; the table holds 2^TABLE_BITS.
  int64_t room = 1 << TABLE_BITS;
  for (int s : used) room -= 1 << (TABLE_BITS - widths[s]);
  int64_t table = table_cost.cost();

  // Rare symbols first: take a neighbour's width (or the widest) if that
  // is cheaper overall.
  std::vector<int> rare = used;
  std::stable_sort(rare.begin(), rare.end(), [&](int a, int b) { return freq[a] < freq[b]; });
  for (int s : rare) {
    if (freq[s] > 8) break;
    const auto at = std::lower_bound(used.begin(), used.end(), s) - used.begin();
    int options[3] = {TABLE_BITS, at > 0 ? widths[used[at - 1]] : 0,
                      at + 1 < static_cast<long>(used.size()) ? widths[used[at + 1]] : 0};
    for (int w : options) {
      if (w <= widths[s] || w > TABLE_BITS) continue;
      const uint8_t old = widths[s];
      table_cost.set(s, w);
      const int64_t t = table_cost.cost();
      const int64_t delta = static_cast<int64_t>(freq[s]) * (w - old) + (t - table);
      if (delta < 0) {
        table = t;
        room += (1 << (TABLE_BITS - old)) - (1 << (TABLE_BITS - w));
      } else {
        table_cost.undo();
      }
    }
  }
  // Frequent symbols: one bit shorter where the freed room allows it.
  std::vector<int> frequent = used;
  std::stable_sort(frequent.begin(), frequent.end(), [&](int a, int b) { return freq[a] > freq[b]; });
  for (int s : frequent) {
    if (room <= 0) break;
    if (widths[s] <= 1) continue;
    const int64_t extra = 1 << (TABLE_BITS - widths[s]);  // halving the width doubles its share
    if (extra > room) continue;
    table_cost.set(s, widths[s] - 1);
    const int64_t t = table_cost.cost();
    if (t - table - static_cast<int64_t>(freq[s]) < 0) {
      table = t;
      room -= extra;
    } else {
      table_cost.undo();
    }
  }
}
