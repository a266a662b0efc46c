// Code widths chosen for what the block costs as a whole: the symbols' bits
// plus the bits of the table that sends the widths. A table sends each width
// as a step from the previous one and runs of equal steps cheaply, so a
// smoother row of widths (unused symbols between used ones given a width, a
// rare symbol given its neighbours' width) can cost the data a few bits and
// save the table more; in small blocks the table is a large share.
//
// The search is a dynamic program over the symbols with the previous width
// as its state, pricing each step and run by the current width codes, and a
// multiplier on the code space (the sum of 2^-width must stay within 1)
// found by bisection. Every candidate is priced exactly and only a cheaper
// one replaces the widths.
#include "width_search.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "lz_format.h"
#include "width_table.h"

namespace {

constexpr uint32_t FULL = 1u << TABLE_BITS;  // code space in units of 2^-TABLE_BITS
// Unused symbols further than this from a used one keep width 0: filling
// longer gaps rarely pays (4 and 8 give the same sizes within 0.01 %), and
// the search skips them.
constexpr int NEAR = 4;
// The multiplier is sought by bisection between these powers of two around
// where plain Huffman widths would fill the code space: the cheapest widths
// lie close above it, where the code space just suffices.
constexpr double BELOW_CENTRE = 1, ABOVE_CENTRE = 1.5;
constexpr int STEPS = 5;

uint64_t exact_cost(const uint32_t* freq, int symbols, const uint8_t* widths) {
  WidthTableShape shape;
  width_table_shape(widths, symbols, shape);
  uint64_t bits = shape.bits;
  for (int s = 0; s < symbols; ++s) bits += static_cast<uint64_t>(freq[s]) * widths[s];
  return bits;
}

uint32_t code_space(const uint8_t* widths, int symbols) {
  uint32_t sum = 0;
  for (int s = 0; s < symbols; ++s)
    if (widths[s]) sum += FULL >> widths[s];
  return sum;
}

struct Search {
  const uint32_t* freq;
  int n;  // symbols 0..n-1 are sent
  int offset, count;
  double step_cost[16];
  double run_cost;
  std::vector<double> best;     // (n + 1) * count
  std::vector<int16_t> from;    // previous state, or -(run length) for a run
  std::vector<double> cost;     // n * count: a symbol's bits in each state
  std::vector<bool> near;       // within NEAR symbols of a used one: may get a width
  std::vector<double> prefix;   // (n + 1) * count: summed finite costs per state
  std::vector<int> starts;      // count * (n + 1): run starts in reach, per state

  double symbol_cost(int s, int v, double lambda) const {
    if (v == 0) return freq[s] ? std::numeric_limits<double>::infinity() : 0.0;
    const int w = v + offset;
    if (w > TABLE_BITS) return std::numeric_limits<double>::infinity();
    return static_cast<double>(freq[s]) * w + lambda * static_cast<double>(FULL >> w);
  }

  void solve(double lambda, uint8_t* widths) {
    const double inf = std::numeric_limits<double>::infinity();
    const size_t states = static_cast<size_t>(count);
    best.assign((n + 1) * states, inf);
    from.assign((n + 1) * states, 0);
    best[0] = 0;  // the row starts after a 0
    cost.resize(n * states);
    for (int s = 0; s < n; ++s)
      for (int v = 0; v < count; ++v) cost[s * states + v] = near[s] || v == 0 ? symbol_cost(s, v, lambda) : inf;
    // Runs: per state the summed finite costs, the lowest start a run may
    // have (past the last symbol the state cannot take), and the starts in
    // reach ordered by their price (a sliding minimum).
    prefix.assign((n + 1) * states, 0.0);
    for (int s = 0; s < n; ++s)
      for (size_t v = 0; v < states; ++v) {
        const double c = cost[s * states + v];
        prefix[(s + 1) * states + v] = prefix[s * states + v] + (c == inf ? 0.0 : c);
      }
    int floor[16] = {}, head[16] = {}, tail[16] = {};
    starts.resize((n + 1) * states);
    auto start_price = [&](int s, size_t v) { return best[s * states + v] - prefix[s * states + v]; };
    double step_by_difference[32];  // step_cost of (u - v) mod count at u - v + count
    for (int d = 0; d < 2 * count; ++d) step_by_difference[d] = step_cost[d % count];
    for (int e = 1; e <= n; ++e) {
      const double* here = &best[(e - 1) * states];
      double* next = &best[e * states];
      int16_t* next_from = &from[e * states];
      const double* row = &cost[(e - 1) * states];
      for (int u = 0; u < count; ++u) {
        const double c = row[u];
        if (c == inf) continue;
        const double* steps = step_by_difference + u + count;
        for (int v = 0; v < count; ++v) {
          const double t = here[v] + steps[-v] + c;
          if (t < next[u]) {
            next[u] = t;
            next_from[u] = static_cast<int16_t>(v);
          }
        }
      }
      // A run repeats the state for ZERO_RUN_MIN..ZERO_RUN_MAX symbols; at
      // the end of the row a shorter one may stand (the decoder cuts it).
      for (size_t v = 0; v < states; ++v) {
        if (row[v] == inf) {
          floor[v] = e;
          head[v] = tail[v] = 0;
          continue;
        }
        int* queue = &starts[v * (n + 1)];
        const int s = e - ZERO_RUN_MIN;
        if (s >= floor[v] && best[s * states + v] != inf) {
          const double price = start_price(s, v);
          while (tail[v] > head[v] && start_price(queue[tail[v] - 1], v) >= price) --tail[v];
          queue[tail[v]++] = s;
        }
        while (tail[v] > head[v] && queue[head[v]] < e - ZERO_RUN_MAX) ++head[v];
        const double reach = prefix[e * states + v] + run_cost;
        auto take = [&](int from_start) {
          const double t = start_price(from_start, v) + reach;
          if (t < next[v]) {
            next[v] = t;
            next_from[v] = static_cast<int16_t>(from_start - e);
          }
        };
        if (tail[v] > head[v]) take(queue[head[v]]);
        if (e == n)
          for (int t = std::max({floor[v], e - ZERO_RUN_MIN + 1, 0}); t < e; ++t)
            if (best[t * states + v] != inf) take(t);
      }
    }
    int v = 0;
    for (int u = 1; u < count; ++u)
      if (best[n * states + u] < best[n * states + v]) v = u;
    for (int s = n; s > 0;) {
      const int16_t f = from[s * states + v];
      if (f < 0) {
        for (int r = 0; r < -f; ++r) widths[s - 1 - r] = static_cast<uint8_t>(v ? v + offset : 0);
        s += f;
      } else {
        widths[s - 1] = static_cast<uint8_t>(v ? v + offset : 0);
        v = f;
        --s;
      }
    }
  }
};

}  // namespace

void search_code_widths(const uint32_t* freq, int symbols, uint8_t* widths) {
  int used = 0, n = 0;
  uint64_t total = 0;
  for (int s = 0; s < symbols; ++s)
    if (freq[s]) {
      ++used;
      n = s + 1;
      total += freq[s];
    }
  if (used < 3) return;  // lone-symbol rules stay untouched
  WidthTableShape shape;
  width_table_shape(widths, symbols, shape);
  if (shape.count < 2) return;

  Search search;
  search.freq = freq;
  search.n = n;
  search.near.assign(n, false);
  for (int s = 0; s < n; ++s)
    if (freq[s])
      for (int t = std::max(0, s - NEAR); t <= std::min(n - 1, s + NEAR); ++t) search.near[t] = true;
  // Steps and runs priced by the width codes the given widths would get.
  search.offset = shape.offset;
  search.count = shape.count;
  for (int t = 0; t <= shape.count; ++t)
    search.step_cost[t] = shape.token_widths[t] ? shape.token_widths[t] : WIDTH_TABLE_BITS + 1;
  search.run_cost = search.step_cost[shape.count] + ZERO_RUN_BITS;

  uint64_t best_cost = exact_cost(freq, symbols, widths);
  std::vector<uint8_t> best(widths, widths + symbols);
  std::vector<uint8_t> trial(symbols);
  // The multiplier where plain Huffman widths would fill the code space.
  const double centre = std::log2(static_cast<double>(total) / (std::log(2.0) * FULL));
  double lo = centre - BELOW_CENTRE, hi = centre + ABOVE_CENTRE;
  for (int step = 0; step < STEPS; ++step) {
    const double mid = 0.5 * (lo + hi);
    std::fill(trial.begin(), trial.end(), 0);
    search.solve(std::exp2(mid), trial.data());
    if (code_space(trial.data(), symbols) > FULL) {
      lo = mid;
      continue;
    }
    hi = mid;
    const uint64_t cost = exact_cost(freq, symbols, trial.data());
    if (cost < best_cost) {
      best_cost = cost;
      best = trial;
    }
  }
  std::copy(best.begin(), best.end(), widths);
}
