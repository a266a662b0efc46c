#include "lz_encoder.h"

#include <algorithm>
#include <cstring>

namespace {

// Room behind the window: input arrives into it, and parsing stops this far
// short of the buffered end until the member's last bytes are in.
constexpr uint32_t LOOKAHEAD_ROOM = 1u << 18;
constexpr uint32_t KEEP = MAX_MATCH + 8;
constexpr uint32_t BUFFER_SIZE = 2 * WINDOW_SIZE + LOOKAHEAD_ROOM;
constexpr uint32_t PADDING = 16;  // word-wise compares and hashes may peek past the end
constexpr uint32_t OPT_SPAN = 4096;
constexpr uint32_t INFINITE_COST = 0xFFFFFFFFu;

struct LevelSettings {
  bool tree;
  bool lazy;
  uint32_t chain;
  uint32_t nice;
  uint32_t skip_insert;  // matches longer than this are not indexed inside
};

LevelSettings settings_for(int level) {
  switch (level) {
    case 1: return {false, false, 8, 32, 24};
    case 2: return {false, true, 24, 64, 64};
    case 3: return {false, true, 64, 128, MAX_MATCH};
    case 4: return {false, true, 320, MAX_MATCH, MAX_MATCH};
    default: return {true, false, 64, 160, MAX_MATCH};
  }
}

}  // namespace

struct LzEncoder::Node {
  uint32_t cost;
  uint16_t length;    // of the step that ends here (1 = literal)
  int8_t repeat;      // cache position of a repeat step, -1 otherwise
  uint32_t distance;  // copy distance of a match step
  RecentDistances recent;
};

LzEncoder::LzEncoder(int level)
    : level_(std::clamp(level, 1, 5)),
      lazy_(settings_for(level_).lazy),
      buf_(BUFFER_SIZE + PADDING, 0),
      skip_insert_(settings_for(level_).skip_insert),
      finder_(settings_for(level_).tree, settings_for(level_).chain, settings_for(level_).nice) {
  if (level_ == 5) nodes_.resize(OPT_SPAN + MAX_MATCH + 1);
}

LzEncoder::~LzEncoder() = default;

void LzEncoder::begin_member(bool keep_history, std::vector<uint8_t>* out) {
  low_ = keep_history ? 0 : pos_;
  recent_ = RecentDistances{};
  have_next_ = false;
  bits_ = std::make_unique<BitWriter>(*out);
  blocks_ = std::make_unique<BlockWriter>(*bits_);
}

void LzEncoder::feed(const uint8_t* data, size_t size) {
  while (size > 0) {
    if (fill_ == BUFFER_SIZE) {
      compress_until(fill_ - KEEP);
      slide();
    }
    const size_t n = std::min<size_t>(size, BUFFER_SIZE - fill_);
    std::memcpy(buf_.data() + fill_, data, n);
    fill_ += static_cast<uint32_t>(n);
    data += n;
    size -= n;
  }
}

void LzEncoder::finish_member() {
  compress_until(fill_);
  blocks_->flush();
  bits_->finish();
  blocks_.reset();
  bits_.reset();
}

void LzEncoder::slide() {
  // pos_ is past 2 * WINDOW_SIZE here, so a whole window of history stays.
  std::memmove(buf_.data(), buf_.data() + WINDOW_SIZE, fill_ - WINDOW_SIZE);
  fill_ -= WINDOW_SIZE;
  pos_ -= WINDOW_SIZE;
  low_ = low_ > WINDOW_SIZE ? low_ - WINDOW_SIZE : 0;
  finder_.slide();
}

void LzEncoder::compress_until(uint32_t stop) {
  if (pos_ >= stop) return;
  if (level_ == 5)
    parse_optimal(stop);
  else
    parse_lazy(stop);
}

uint32_t LzEncoder::emit(uint32_t pos, uint32_t length, uint32_t distance) {
  // Every match is checked against the data, so a finder's mistake can cost
  // compression but never correctness.
  if (length >= 2 && distance >= 1 && distance <= MAX_DISTANCE && distance <= pos - low_) {
    length = std::min(length, fill_ - pos);
    length = common_length(buf_.data() + pos - distance, buf_.data() + pos, length);
    const uint32_t value = distance - 1;
    const int k = recent_.find(value);
    if (k >= 0 && length >= static_cast<uint32_t>(repeat_base(k))) {
      length = std::min<uint32_t>(length, repeat_base(k) + LENGTH_SYMBOLS - 1);
      blocks_->repeat(k, static_cast<int>(length));
      recent_.use(k);
      return length;
    }
    const uint32_t base = static_cast<uint32_t>(new_distance_base(value));
    if (length >= base) {
      length = std::min<uint32_t>(length, base + LENGTH_SYMBOLS - 1);
      blocks_->distance(value, static_cast<int>(length));
      recent_.push(value);
      return length;
    }
  }
  blocks_->literal(buf_[pos]);
  return 1;
}

// Rough saving in bits of a match over sending its bytes as literals.
int LzEncoder::score(uint32_t length, uint32_t distance) const {
  const uint32_t value = distance - 1;
  const int k = recent_.find(value);
  if (k >= 0 && length >= static_cast<uint32_t>(repeat_base(k)))
    return static_cast<int>(length) * 6 - (7 + k);
  const int n = distance_class(value);
  return static_cast<int>(length) * 6 - (9 + (n > 1 ? n - 1 : 0));
}

LzEncoder::Candidate LzEncoder::best_at(uint32_t pos) {
  const uint32_t max_len = std::min<uint32_t>(MAX_MATCH, fill_ - pos);
  Match near{0, 0};
  const Match found = finder_.search(buf_.data(), pos, low_, max_len, &near);
  Candidate best;
  auto consider = [&](uint32_t length, uint32_t distance) {
    if (length < 2) return;
    const int s = score(length, distance);
    if (s > best.score) best = {length, distance, s};
  };
  const uint32_t reach = std::min<uint32_t>(pos - low_, MAX_DISTANCE);
  for (int k = 0; k < 4; ++k) {
    const uint32_t distance = recent_.value[k] + 1;
    if (distance > reach) continue;
    const uint32_t limit = std::min<uint32_t>(max_len, repeat_base(k) + LENGTH_SYMBOLS - 1);
    const uint32_t length = common_length(buf_.data() + pos - distance, buf_.data() + pos, limit);
    if (length >= static_cast<uint32_t>(repeat_base(k))) consider(length, distance);
  }
  if (found.length) {
    const uint32_t base = static_cast<uint32_t>(new_distance_base(found.distance - 1));
    consider(std::min<uint32_t>(found.length, base + LENGTH_SYMBOLS - 1), found.distance);
  }
  if (near.length) consider(near.length, near.distance);
  return best;
}

void LzEncoder::parse_lazy(uint32_t stop) {
  bool& have_next = have_next_;
  Candidate& next = next_;
  while (pos_ < stop) {
    Candidate cur = have_next ? next : best_at(pos_);
    have_next = false;
    if (cur.score <= 0) {
      blocks_->literal(buf_[pos_]);
      ++pos_;
      continue;
    }
    if (lazy_ && cur.length < MAX_MATCH - 4 && pos_ + 1 < fill_) {
      next = best_at(pos_ + 1);
      have_next = true;
      if (next.score > cur.score) {
        blocks_->literal(buf_[pos_]);
        ++pos_;
        continue;
      }
    }
    const uint32_t used = emit(pos_, cur.length, cur.distance);
    if (used == 1 && have_next) {
      ++pos_;  // the look-ahead result stands for the next position
      continue;
    }
    uint32_t q = pos_ + (have_next ? 2 : 1);
    have_next = false;
    const uint32_t end = pos_ + used;
    if (used <= skip_insert_)
      for (; q < end; ++q) finder_.insert(buf_.data(), q);
    pos_ = end;
  }
}

void LzEncoder::refresh_costs() {
  if (cost_blocks_ == blocks_->blocks_written() && cost_blocks_ >= 0) return;
  if (blocks_->blocks_written() == 0) {
    if (cost_blocks_ >= 0) return;  // keep what earlier members taught us
    for (int s = 0; s < 256; ++s) main_cost_[s] = 8;
    for (int k = 0; k < 4; ++k) main_cost_[256 + k] = static_cast<uint16_t>(4 + k);
    for (int n = 0; n < 23; ++n) main_cost_[260 + n] = static_cast<uint16_t>(6 + n / 3);
    for (int l = 0; l < LENGTH_SYMBOLS; ++l) length_cost_[l] = static_cast<uint16_t>(l < 8 ? 3 + l / 2 : 9);
    cost_blocks_ = 0;
    return;
  }
  const uint8_t* mw = blocks_->main_widths();
  const uint8_t* lw = blocks_->length_widths();
  for (int s = 0; s < MAIN_SYMBOLS; ++s) main_cost_[s] = mw[s] ? mw[s] : 12;
  for (int l = 0; l < LENGTH_SYMBOLS; ++l) length_cost_[l] = lw[l] ? lw[l] : 12;
  cost_blocks_ = blocks_->blocks_written();
}

void LzEncoder::parse_optimal(uint32_t stop) {
  const uint8_t* buf = buf_.data();
  while (pos_ < stop) {
    refresh_costs();
    const uint32_t span = std::min(OPT_SPAN, stop - pos_);
    for (uint32_t j = 1; j <= span + MAX_MATCH; ++j) nodes_[j].cost = INFINITE_COST;
    nodes_[0].cost = 0;
    nodes_[0].recent = recent_;
    nodes_[0].length = 0;

    uint32_t end = span;
    Match forced{0, 0};
    for (uint32_t i = 0; i < span; ++i) {
      const uint32_t p = pos_ + i;
      const uint32_t max_len = std::min<uint32_t>(MAX_MATCH, fill_ - p);
      if (max_len >= 4)
        finder_.tree_matches(buf, p, low_, max_len, matches_);
      else
        matches_.clear();

      Node& here = nodes_[i];
      if (i > 0) {
        const Node& from = nodes_[i - here.length];
        here.recent = from.recent;
        if (here.length > 1) {
          if (here.repeat >= 0)
            here.recent.use(here.repeat);
          else
            here.recent.push(here.distance - 1);
        }
      }
      const uint32_t c0 = here.cost;
      const RecentDistances reps = here.recent;
      auto relax = [&](uint32_t j, uint32_t cost, uint32_t length, int repeat, uint32_t distance) {
        Node& n = nodes_[j];
        if (cost < n.cost) {
          n.cost = cost;
          n.length = static_cast<uint16_t>(length);
          n.repeat = static_cast<int8_t>(repeat);
          n.distance = distance;
        }
      };
      relax(i + 1, c0 + main_cost_[buf[p]], 1, -1, 0);

      uint32_t longest = 0, longest_distance = 0;
      const uint32_t reach = std::min<uint32_t>(p - low_, MAX_DISTANCE);
      for (int k = 0; k < 4; ++k) {
        const uint32_t value = reps.value[k];
        if (reps.find(value) != k) continue;  // an earlier slot holds it already
        const uint32_t distance = value + 1;
        if (distance > reach) continue;
        const uint32_t base = static_cast<uint32_t>(repeat_base(k));
        const uint32_t limit = std::min<uint32_t>(max_len, base + LENGTH_SYMBOLS - 1);
        const uint32_t len = common_length(buf + p - distance, buf + p, limit);
        if (len < base) continue;
        const uint32_t c = c0 + main_cost_[256 + k];
        for (uint32_t l = base; l <= len; ++l) relax(i + l, c + length_cost_[l - base], l, k, distance);
        if (len > longest) {
          longest = len;
          longest_distance = distance;
        }
      }
      uint32_t done = 1;
      for (const Match& m : matches_) {
        const uint32_t value = m.distance - 1;
        const uint32_t base = static_cast<uint32_t>(new_distance_base(value));
        const int k = reps.find(value);
        const int n = distance_class(value);
        const uint32_t c = c0 + main_cost_[260 + n] + (n > 1 ? n - 1 : 0);
        const uint32_t top = std::min<uint32_t>(m.length, base + LENGTH_SYMBOLS - 1);
        for (uint32_t l = std::max(done + 1, base); l <= top; ++l) {
          if (k >= 0 && l >= static_cast<uint32_t>(repeat_base(k))) continue;  // sent as a repeat
          relax(i + l, c + length_cost_[l - base], l, -1, m.distance);
        }
        done = std::max(done, m.length);
        if (m.length > longest) {
          longest = m.length;
          longest_distance = m.distance;
        }
      }
      if (longest >= 160) {
        // A long match: take it as it is and start afresh behind it.
        end = i;
        forced = {longest, longest_distance};
        break;
      }
    }

    // Walk back from the end and send the chosen steps in order.
    std::vector<std::pair<uint32_t, uint32_t>> steps;  // (length, distance)
    for (uint32_t j = end; j > 0; j -= nodes_[j].length)
      steps.emplace_back(nodes_[j].length, nodes_[j].length > 1 ? nodes_[j].distance : 0);
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
      uint32_t sent = it->first == 1 ? emit(pos_, 1, 0) : emit(pos_, it->first, it->second);
      while (sent < it->first) sent += emit(pos_ + sent, 1, 0);  // a shortened match
      pos_ += it->first;
    }
    if (forced.length) {
      const uint32_t used = emit(pos_, forced.length, forced.distance);
      for (uint32_t q = pos_ + 1; q < pos_ + used; ++q) {
        const uint32_t max_len = std::min<uint32_t>(MAX_MATCH, fill_ - q);
        if (max_len >= 4) finder_.tree_skip(buf, q, low_, max_len);
      }
      pos_ += used;
    }
  }
}
