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

struct LevelSettings {
  bool tree;
  int row_log;           // hash rows of 1 << row_log entries (0: hash chains)
  int entries_log;       // rows: entries over all rows
  uint32_t chain;        // candidates per search
  uint32_t nice;         // a match this long ends the search
  uint32_t lazy;         // no look-ahead behind a match this long (0: greedy)
  uint32_t good;         // a look-ahead behind a match this long searches less
  uint32_t skip_insert;  // matches longer than this are not indexed inside
  // Symbols per block. At level 5 chosen where the statistics change: code
  // tables that follow the data closely pay there for the extra tables.
  // Below it the largest blocks: fewer tables decode faster (a block costs
  // the decoder about as much as a thousand symbols) and cost little in
  // size.
  int block_symbols;
};

// Levels 1 to 3 search hash rows, level 4 hash chains (up to 256
// candidates, more than a row holds), level 5 binary trees. The row tables
// stay at 1 << 20 entries (5 MiB) and below: the search is bound by memory
// loads, and twice the table costs more time than the size it saves.
LevelSettings settings_for(int level) {
  LevelSettings s;
  switch (level) {
    case 1: s = {false, 4, 19, 8, 32, 0, 0, 24, MAX_BLOCK_SYMBOLS}; break;
    case 2: s = {false, 5, 20, 16, 64, 16, 8, 64, MAX_BLOCK_SYMBOLS}; break;
    case 3: s = {false, 6, 20, 64, 128, 64, 8, MAX_MATCH, MAX_BLOCK_SYMBOLS}; break;
    case 4: s = {false, 0, 0, 256, MAX_MATCH, MAX_MATCH, 32, MAX_MATCH, MAX_BLOCK_SYMBOLS}; break;
    default: s = {true, 0, 0, 64, 160, 0, 0, MAX_MATCH, CHOSEN_BLOCKS}; break;
  }
  return s;
}

}  // namespace

LzEncoder::LzEncoder(int level)
    : level_(std::clamp(level, 1, 5)),
      lazy_(settings_for(level_).lazy),
      good_(settings_for(level_).good),
      nice_(settings_for(level_).nice),
      buf_(BUFFER_SIZE + PADDING),
      skip_insert_(settings_for(level_).skip_insert),
      // A level on rows leaves the chains' tables empty.
      finder_(settings_for(level_).tree, settings_for(level_).row_log ? 0 : settings_for(level_).chain,
              settings_for(level_).nice) {
  const LevelSettings s = settings_for(level_);
  if (s.row_log != 0) rows_ = std::make_unique<RowFinder>(s.row_log, s.entries_log, s.chain, s.nice);
}

LzEncoder::~LzEncoder() = default;

void LzEncoder::begin_member(bool keep_history, std::vector<uint8_t>* out) {
  low_ = keep_history ? 0 : pos_;
  recent_ = RecentDistances{};
  have_next_ = false;
  bits_ = std::make_unique<BitWriter>(*out);
  blocks_ = std::make_unique<BlockWriter>(*bits_, settings_for(level_).block_symbols);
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
  if (rows_)
    rows_->slide();
  else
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

