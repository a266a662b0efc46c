// The fast levels' match finder on its own: which candidate a search
// returns, and which it must leave out.
#include <gtest/gtest.h>

#include <cstring>

#include "lz_format.h"
#include "pack_test_util.h"
#include "row_finder.h"

namespace {

constexpr size_t PADDING = 16;  // the finder reads a few bytes past a position

// Searches every position from `from` up to probe in order (each position
// goes in once) and returns the match at probe.
Match search_up_to(RowFinder& finder, const Bytes& buf, uint32_t from, uint32_t probe, uint32_t low,
                   uint32_t data_end) {
  Match near{0, 0}, found{0, 0};
  for (uint32_t p = from; p <= probe; ++p)
    found = finder.search(buf.data(), p, low, std::min<uint32_t>(MAX_MATCH, data_end - p), &near);
  return found;
}

Bytes padded(Bytes data) {
  data.resize(data.size() + PADDING, 0);
  return data;
}

TEST(RowFinder, ReturnsTheLongestMatchAndLeavesOutWhatIsOutOfReach) {
  // 100 records that share their first six bytes, so they fill one row and
  // wrap its ring; then records 97 to 99 again. Newest first, the third
  // candidate is the 48-byte match.
  Bytes records;
  for (uint32_t i = 0; i < 100; ++i) {
    const Bytes unique = random_bytes(10, 100 + i, 128, 255);
    records.insert(records.end(), {'#', 'd', 'e', 'f', 'i', 'n'});
    records.insert(records.end(), unique.begin(), unique.end());
  }
  Bytes repeated = records;
  repeated.insert(repeated.end(), records.end() - 48, records.end());

  // X, a decoy sharing X's first five bytes, a run of zeros, X again: the
  // decoy is the newest four-byte candidate, so only the row finds the
  // 64-byte match, unless X is out of reach and the decoy is all there is.
  auto x_again_at = [](uint32_t distance) {
    Bytes data = random_bytes(64, 7, 128, 255);
    data.insert(data.end(), data.begin(), data.begin() + 5);
    data.insert(data.end(), {0x01, 0x02, 0x03});
    data.resize(distance, 0);
    data.insert(data.end(), data.begin(), data.begin() + 64);
    return data;
  };

  struct Case {
    const char* what;
    Bytes data;
    uint32_t probe, low, attempts;
    Match expected;
  };
  const Case cases[] = {
      {"newest first in a wrapped row", repeated, 1600, 0, 3, {48, 48}},
      {"too few attempts to get there", repeated, 1600, 0, 2, {6, 16}},
      {"a match within the window", x_again_at(5000), 5000, 0, 64, {64, 5000}},
      {"a match before the member's start", x_again_at(5000), 5000, 64, 64, {5, 5000 - 64}},
      {"a match at the longest distance", x_again_at(MAX_DISTANCE), MAX_DISTANCE, 0, 64, {64, MAX_DISTANCE}},
      {"a match one byte too far", x_again_at(MAX_DISTANCE + 1), MAX_DISTANCE + 1, 0, 64, {5, MAX_DISTANCE + 1 - 64}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes buf = padded(c.data);
    RowFinder finder(6, 12, c.attempts, MAX_MATCH);
    const Match m = search_up_to(finder, buf, 0, c.probe, c.low, static_cast<uint32_t>(c.data.size()));
    EXPECT_EQ(m.length, c.expected.length);
    EXPECT_EQ(m.distance, c.expected.distance);
  }
}

TEST(RowFinder, FindsEarlierPositionsAfterTheBufferSlides) {
  // X and a decoy sharing its first five bytes sit just past the first
  // window; the buffer slides down by a window (as the encoder's does) and
  // X comes again 300,000 bytes later.
  const uint32_t x_at = WINDOW_SIZE + 1000;
  const uint32_t again = x_at + 300000;
  Bytes data(again + 64, 0);
  const Bytes x = random_bytes(64, 10, 128, 255);
  std::copy(x.begin(), x.end(), data.begin() + x_at);
  std::copy(x.begin(), x.begin() + 5, data.begin() + x_at + 64);
  std::copy(x.begin(), x.end(), data.begin() + again);
  Bytes buf = padded(data);
  RowFinder finder(6, 16, 64, MAX_MATCH);
  const uint32_t before_slide = x_at + 100000;
  search_up_to(finder, buf, 0, before_slide, 0, static_cast<uint32_t>(data.size()));
  std::memmove(buf.data(), buf.data() + WINDOW_SIZE, buf.size() - WINDOW_SIZE);
  finder.slide();
  const uint32_t end = static_cast<uint32_t>(data.size()) - WINDOW_SIZE;
  const Match m = search_up_to(finder, buf, before_slide + 1 - WINDOW_SIZE, again - WINDOW_SIZE, 0, end);
  EXPECT_EQ(m.length, 64u);
  EXPECT_EQ(m.distance, again - x_at);
}

}  // namespace
