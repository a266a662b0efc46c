// Level 5: cost-based optimal parsing over binary-tree matches. Each region
// of input is parsed by dynamic programming over positions (cheapest way to
// reach each position, with the repeat cache the cheapest path leaves
// there), first with the costs of the previous region, then again with the
// costs that first parse implies; the second parse is sent.
#include <algorithm>

#include "code_widths.h"
#include "lz_encoder.h"

namespace {

constexpr uint32_t REGION = 1u << 16;
constexpr uint32_t INFINITE_COST = 0xFFFFFFFFu;
constexpr uint16_t UNSEEN_COST = 11;  // bits for a symbol the statistics never saw

}  // namespace


// Finds the matches of every position of the next region (at most `region`
// positions, more when a long match runs past its end). A match of at least
// nice_ bytes is taken as it is: the positions it covers are only indexed.
uint32_t LzEncoder::gather_matches(uint32_t region) {
  const uint8_t* buf = buf_.data();
  match_pool_.clear();
  forced_.clear();
  match_start_.resize(region + MAX_MATCH + 2);
  uint32_t i = 0;
  while (i < region) {
    const uint32_t p = pos_ + i;
    match_start_[i] = static_cast<uint32_t>(match_pool_.size());
    const uint32_t max_len = std::min<uint32_t>(MAX_MATCH, fill_ - p);
    if (max_len < 4) {
      ++i;
      continue;
    }
    finder_.tree_matches(buf, p, low_, max_len, matches_);
    match_pool_.insert(match_pool_.end(), matches_.begin(), matches_.end());
    if (!matches_.empty() && matches_.back().length >= nice_) {
      // At most 257 bytes: that length is valid whether the distance goes
      // out new or as a repeat of any cache position.
      const Match m{std::min<uint32_t>(matches_.back().length, repeat_base(0) + LENGTH_SYMBOLS - 1),
                    matches_.back().distance};
      forced_.push_back({i, m.length, m.distance});
      for (uint32_t q = 1; q < m.length; ++q) {
        match_start_[i + q] = static_cast<uint32_t>(match_pool_.size());
        const uint32_t len = std::min<uint32_t>(MAX_MATCH, fill_ - p - q);
        if (len >= 4) finder_.tree_skip(buf, p + q, low_, len);
      }
      i += m.length;
      continue;
    }
    ++i;
  }
  match_start_[i] = static_cast<uint32_t>(match_pool_.size());
  return i;
}

// The cheapest steps from region offset start to end, none reaching past end.
void LzEncoder::solve_segment(uint32_t start, uint32_t end, RecentDistances& reps_in,
                              std::vector<Step>& steps) {
  const uint8_t* buf = buf_.data();
  const uint32_t span = end - start;
  if (span == 0) return;
  if (nodes_.size() < span + 1) nodes_.resize(span + 1);
  for (uint32_t j = 1; j <= span; ++j) nodes_[j].cost = INFINITE_COST;
  nodes_[0].cost = 0;
  nodes_[0].length = 0;
  nodes_[0].first = 0;
  nodes_[0].recent = reps_in;

  for (uint32_t i = 0; i < span; ++i) {
    Node& here = nodes_[i];
    if (i > 0) {
      here.recent = nodes_[i - here.length].recent;
      if (here.length > 1) {
        if (here.repeat >= 0)
          here.recent.use(here.repeat);
        else
          here.recent.push(here.distance - 1);
      }
    }
    const uint32_t p = pos_ + start + i;
    const uint32_t room = std::min<uint32_t>(MAX_MATCH, span - i);
    const uint32_t c0 = here.cost;
    const RecentDistances reps = here.recent;
    auto relax = [&](uint32_t j, uint32_t cost, uint32_t length, int repeat, uint32_t distance,
                     uint32_t first = 0) {
      Node& n = nodes_[j];
      if (cost < n.cost) {
        n.cost = cost;
        n.length = static_cast<uint16_t>(length);
        n.repeat = static_cast<int8_t>(repeat);
        n.first = static_cast<uint16_t>(first);
        n.distance = distance;
      }
    };
    // After a match of `len` bytes: one literal, then the same distance again
    // (now the most recent). The cheapest path to the match's end may leave
    // another cache behind, so this chain is priced as one step.
    auto relax_chain = [&](uint32_t cost, uint32_t len, int repeat, uint32_t distance) {
      const uint32_t after = len + 1;
      if (after + 2 > room) return;
      const uint32_t limit = std::min<uint32_t>(room - after, repeat_base(0) + LENGTH_SYMBOLS - 1);
      const uint32_t again = common_length(buf + p + after - distance, buf + p + after, limit);
      if (again < 2) return;
      relax(i + after + again,
            cost + main_cost_[buf[p + len]] + main_cost_[FIRST_REPEAT_SYMBOL] + length_cost_[again - repeat_base(0)],
            after + again, repeat, distance, len);
    };
    relax(i + 1, c0 + main_cost_[buf[p]], 1, -1, 0);
    if (room < 2) continue;

    const uint32_t reach = std::min<uint32_t>(p - low_, MAX_DISTANCE);
    for (int k = 0; k < RECENT_DISTANCES; ++k) {
      const uint32_t value = reps.at(k);
      if (reps.find(value) != k) continue;  // an earlier slot holds it already
      const uint32_t distance = value + 1;
      if (distance > reach) continue;
      const uint32_t base = static_cast<uint32_t>(repeat_base(k));
      const uint32_t limit = std::min<uint32_t>(room, base + LENGTH_SYMBOLS - 1);
      const uint32_t len = common_length(buf + p - distance, buf + p, limit);
      if (len < base) continue;
      const uint32_t c = c0 + main_cost_[FIRST_REPEAT_SYMBOL + k];
      for (uint32_t l = base; l <= len; ++l) relax(i + l, c + length_cost_[l - base], l, k, distance);
      relax_chain(c + length_cost_[len - base], len, k, distance);
    }
    uint32_t done = 1;
    const uint32_t from = match_start_[start + i], to = match_start_[start + i + 1];
    for (uint32_t m = from; m < to && done < room; ++m) {
      const Match& match = match_pool_[m];
      const uint32_t value = match.distance - 1;
      const uint32_t base = static_cast<uint32_t>(new_distance_base(value));
      const int k = reps.find(value);
      const int n = distance_class(value);
      const uint32_t c = c0 + main_cost_[FIRST_DISTANCE_SYMBOL + n] + static_cast<uint32_t>(distance_extra_bits(n));
      const uint32_t top = std::min<uint32_t>({match.length, base + LENGTH_SYMBOLS - 1, room});
      for (uint32_t l = std::max(done + 1, base); l <= top; ++l) {
        if (k >= 0 && l >= static_cast<uint32_t>(repeat_base(k))) continue;  // sent as a repeat
        relax(i + l, c + length_cost_[l - base], l, -1, match.distance);
      }
      if (top >= base && top > done && !(k >= 0 && top >= static_cast<uint32_t>(repeat_base(k))))
        relax_chain(c + length_cost_[top - base], top, -1, match.distance);
      done = std::max(done, match.length);
    }
  }
  const size_t first = steps.size();
  for (uint32_t j = span; j > 0; j -= nodes_[j].length) {
    const Node& n = nodes_[j];
    if (n.first) {
      steps.push_back({n.length - n.first - 1u, n.distance});
      steps.push_back({1, 0});
      steps.push_back({n.first, n.distance});
    } else {
      steps.push_back({n.length, n.length > 1 ? n.distance : 0});
    }
  }
  std::reverse(steps.begin() + static_cast<long>(first), steps.end());
  reps_in = nodes_[span].recent;
  if (nodes_[span].length > 1) {
    if (nodes_[span].repeat >= 0)
      reps_in.use(nodes_[span].repeat);
    else
      reps_in.push(nodes_[span].distance - 1);
  }
}

// The steps of the whole gathered region, segments between taken long
// matches solved one after the other.
void LzEncoder::parse_region(uint32_t end, std::vector<Step>& steps) {
  steps.clear();
  RecentDistances reps = recent_;
  uint32_t start = 0;
  for (const Forced& f : forced_) {
    solve_segment(start, f.offset, reps, steps);
    steps.push_back({f.length, f.distance});
    const uint32_t value = f.distance - 1;
    const int k = reps.find(value);
    if (k >= 0 && f.length >= static_cast<uint32_t>(repeat_base(k)))
      reps.use(k);
    else
      reps.push(value);
    start = f.offset + f.length;
  }
  solve_segment(start, end, reps, steps);
}

// Symbol costs from the code widths the steps would get.
void LzEncoder::costs_from(const std::vector<Step>& steps, RecentDistances reps) {
  uint32_t main_freq[MAIN_SYMBOLS] = {};
  uint32_t length_freq[LENGTH_SYMBOLS] = {};
  uint32_t offset = 0;
  for (const Step& s : steps) {
    if (s.length == 1) {
      ++main_freq[buf_[pos_ + offset]];
    } else {
      const uint32_t value = s.distance - 1;
      const int k = reps.find(value);
      if (k >= 0 && s.length >= static_cast<uint32_t>(repeat_base(k))) {
        ++main_freq[FIRST_REPEAT_SYMBOL + k];
        ++length_freq[std::min<uint32_t>(s.length - repeat_base(k), LENGTH_SYMBOLS - 1)];
        reps.use(k);
      } else {
        ++main_freq[FIRST_DISTANCE_SYMBOL + distance_class(value)];
        ++length_freq[std::min<uint32_t>(s.length - new_distance_base(value), LENGTH_SYMBOLS - 1)];
        reps.push(value);
      }
    }
    offset += s.length;
  }
  uint8_t widths[MAIN_SYMBOLS];
  build_code_widths(main_freq, MAIN_SYMBOLS, TABLE_BITS, widths);
  for (int s = 0; s < MAIN_SYMBOLS; ++s) main_cost_[s] = widths[s] ? widths[s] : UNSEEN_COST;
  build_code_widths(length_freq, LENGTH_SYMBOLS, TABLE_BITS, widths);
  for (int l = 0; l < LENGTH_SYMBOLS; ++l) length_cost_[l] = widths[l] ? widths[l] : UNSEEN_COST;
  costs_ready_ = true;
}

void LzEncoder::parse_optimal(uint32_t stop) {
  if (!costs_ready_) {
    // A first guess; every region after this one learns from the last.
    for (int s = 0; s < FIRST_REPEAT_SYMBOL; ++s) main_cost_[s] = 8;
    for (int k = 0; k < RECENT_DISTANCES; ++k) main_cost_[FIRST_REPEAT_SYMBOL + k] = static_cast<uint16_t>(4 + k);
    for (int n = 0; n < MAIN_SYMBOLS - FIRST_DISTANCE_SYMBOL; ++n)
      main_cost_[FIRST_DISTANCE_SYMBOL + n] = static_cast<uint16_t>(6 + n / 3);
    for (int l = 0; l < LENGTH_SYMBOLS; ++l) length_cost_[l] = static_cast<uint16_t>(l < 8 ? 3 + l / 2 : 9);
    costs_ready_ = true;
  }
  while (pos_ < stop) {
    const uint32_t end = gather_matches(std::min(REGION, stop - pos_));
    parse_region(end, steps_);
    costs_from(steps_, recent_);
    parse_region(end, steps_);
    costs_from(steps_, recent_);  // the next region starts from these
    for (const Step& s : steps_) {
      uint32_t sent = 0;
      while (sent < s.length) sent += emit(pos_ + sent, s.length - sent, s.distance);
      pos_ += s.length;
    }
  }
}
