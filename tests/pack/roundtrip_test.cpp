// Archives written by the encoder and read back through the extractor's
// decoder, over the inputs that break encoders.
#include <gtest/gtest.h>

#include <tuple>

#include "pack_test_util.h"
#include "temp_folder.h"

namespace {

AceWriteOptions opts(int level, bool solid, bool store = false) {
  AceWriteOptions o;
  o.level = level;
  o.solid = solid;
  o.store = store;
  return o;
}

// X, then filler up to `distance`, then X again: the second X is a match at
// exactly that copy distance. Filler and X use different byte ranges so
// that no other match competes, and the filler still compresses.
Bytes repeat_at(uint32_t distance, uint32_t seed, size_t x_len = 40, uint8_t filler_high = 3) {
  Bytes x = random_bytes(x_len, seed, 128, 255);
  Bytes out = x;
  Bytes filler = random_bytes(distance - x_len, seed + 1, 0, filler_high);
  out.insert(out.end(), filler.begin(), filler.end());
  out.insert(out.end(), x.begin(), x.end());
  return out;
}

std::vector<TestMember> breakers() {
  std::vector<TestMember> m;
  m.push_back({"empty", {}});
  m.push_back({"one", {'x'}});
  m.push_back({"run", Bytes(1000, 'a')});
  m.push_back({"dir", {}, true});
  m.push_back({"dir\\dist255", repeat_at(255, 1)});
  m.push_back({"dir\\dist256", repeat_at(256, 2)});
  m.push_back({"dist8191", repeat_at(8191, 3)});
  m.push_back({"dist8192", repeat_at(8192, 4)});
  m.push_back({"text", text_like(150000, 5)});
  m.push_back({"random", random_bytes(20000, 6)});
  m.push_back({"two", {'x', 'x'}});
  return m;
}

void expect_same(const std::vector<TestMember>& in, const AceReadArchive& back) {
  ASSERT_EQ(back.members.size(), in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    SCOPED_TRACE(in[i].name);
    EXPECT_EQ(back.members[i].name, in[i].name);
    EXPECT_TRUE(back.members[i].crc_ok);
    EXPECT_TRUE(back.members[i].data == in[i].data);
    EXPECT_EQ(back.members[i].attributes & 0x10, in[i].directory ? 0x10u : 0u);
  }
}

class EveryLevel : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(EveryLevel, EncoderBreakersReadBackExactly) {
  const auto [level, solid] = GetParam();
  TempFolder dir;
  const auto members = breakers();
  AceReadArchive back;
  write_and_read(members, opts(level, solid), dir.path(), back);
  expect_same(members, back);
  EXPECT_EQ(back.solid, solid);
  // Compressible members use LZ77; incompressible ones fall back to storing.
  EXPECT_EQ(back.members[8].method, 1);
  EXPECT_LT(back.members[8].packed, back.members[8].unpacked / 3);
  EXPECT_EQ(back.members[9].method, 0);
  EXPECT_EQ(back.members[9].packed, back.members[9].unpacked);
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel,
                         ::testing::Combine(::testing::Values(1, 2, 3, 4, 5), ::testing::Bool()));

TEST(RoundTrip, MatchesAtTheDistanceClassBoundariesAreUsed) {
  // A match at the exact distance makes the archive clearly smaller than the
  // same data with a fresh block in its place (each in its own archive, so
  // that neither learns from the other).
  for (int level : {1, 3, 4, 5}) {
    for (uint32_t distance : {255u, 256u, 8191u, 8192u}) {
      SCOPED_TRACE(testing::Message() << "level " << level << " distance " << distance);
      TempFolder dir;
      Bytes same = repeat_at(distance, distance, 64);
      Bytes other = same;
      const Bytes fresh = random_bytes(64, distance + 7, 128, 255);
      std::copy(fresh.begin(), fresh.end(), other.end() - 64);
      std::vector<TestMember> members1 = {{"data", same}}, members2 = {{"data", other}};
      AceReadArchive back1, back2;
      write_and_read(members1, opts(level, false), dir.path(), back1);
      expect_same(members1, back1);
      write_and_read(members2, opts(level, false), dir.path(), back2);
      expect_same(members2, back2);
      EXPECT_LT(back1.members[0].packed + 40, back2.members[0].packed);
    }
  }
}

class WideWindow : public ::testing::TestWithParam<int> {};

TEST_P(WideWindow, DataPastOneMebibyteWrapsTheWindow) {
  const int level = GetParam();
  TempFolder dir;
  // A match at the longest distance, then more data so that the decoder's
  // window wraps, with text repeating across the wrap.
  Bytes data = repeat_at(1048575, 11, 64, 15);
  const Bytes text = text_like(300000, 12);
  data.insert(data.end(), text.begin(), text.end());
  const Bytes tail = repeat_at(1000000, 13, 200, 15);
  data.insert(data.end(), tail.begin(), tail.end());
  data.insert(data.end(), text.begin(), text.begin() + 100000);
  std::vector<TestMember> members = {{"wide", data}};
  AceReadArchive back;
  write_and_read(members, opts(level, false), dir.path(), back);
  expect_same(members, back);
  EXPECT_EQ(back.members[0].method, 1);
}

TEST_P(WideWindow, SolidMembersReachIntoEarlierOnes) {
  const int level = GetParam();
  TempFolder dir;
  const Bytes first = text_like(700000, 21);
  Bytes second = random_bytes(200000, 22, 0, 15);
  second.insert(second.end(), first.begin() + 300000, first.end());  // ~800 KB back
  std::vector<TestMember> members = {{"first", first}, {"second", second}, {"third", first}};
  AceReadArchive back;
  write_and_read(members, opts(level, true), dir.path(), back);
  expect_same(members, back);
  // The copy of "first"'s tail costs next to nothing in "second".
  EXPECT_LT(back.members[1].packed, 200000 / 2 + 20000);
}

INSTANTIATE_TEST_SUITE_P(Levels, WideWindow, ::testing::Values(1, 3, 4, 5));

TEST(RoundTrip, IdenticalSolidMembersCostAFewBytes) {
  for (int level : {1, 3, 5}) {
    SCOPED_TRACE(level);
    TempFolder dir;
    const Bytes text = text_like(11484, 31);
    std::vector<TestMember> members = {{"a", text}, {"b", text}, {"c", text}};
    AceReadArchive back;
    write_and_read(members, opts(level, true), dir.path(), back);
    expect_same(members, back);
    EXPECT_LT(back.members[1].packed, 64u);
    EXPECT_LT(back.members[2].packed, 64u);
  }
}

TEST(RoundTrip, StoredMembersFeedTheSolidWindow) {
  TempFolder dir;
  const Bytes noise = random_bytes(30000, 41);
  std::vector<TestMember> members = {{"noise", noise}, {"again", noise}};
  AceReadArchive back;
  write_and_read(members, opts(3, true), dir.path(), back);
  expect_same(members, back);
  EXPECT_EQ(back.members[0].method, 0);
  EXPECT_EQ(back.members[1].method, 1);
  EXPECT_LT(back.members[1].packed, 100u);
}

TEST(RoundTrip, StoreOptionStoresEverything) {
  for (bool solid : {false, true}) {
    TempFolder dir;
    const auto members = breakers();
    AceReadArchive back;
    write_and_read(members, opts(3, solid, true), dir.path(), back);
    expect_same(members, back);
    for (const AceReadMember& m : back.members) {
      EXPECT_EQ(m.method, 0);
      EXPECT_EQ(m.packed, m.unpacked);
    }
  }
}

TEST(RoundTrip, LongZeroRunsGiveSingleSymbolBlocks) {
  // Past the first block every symbol is the same repeat with the same
  // length: both tables of those blocks hold a lone symbol.
  TempFolder dir;
  std::vector<TestMember> members = {{"zeros", Bytes(32767u * 257u + 5000u, 0)}};
  for (int level : {3, 5}) {
    AceReadArchive back;
    write_and_read(members, opts(level, false), dir.path(), back);
    expect_same(members, back);
    EXPECT_LT(back.members[0].packed, 20000u);
  }
}

}  // namespace
