// The fast decoder against the step-by-step reference: real archives,
// generated streams and damaged ones must give the same bytes.
#include <gtest/gtest.h>

#include <random>

#include "ace_builder.h"
#include "library_walk.h"
#include "lz_decoder.h"
#include "reference_decoder.h"

namespace {

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Walks the archive with the library, decodes the same data areas with the
// reference, and compares member by member; the library walks it with each
// build of its symbol loop the processor can run (BMI2 and plain), and reads
// it from a file and from memory.
void expect_same_as_reference(const Bytes& archive, const std::string& what) {
  lz_use_bmi2_loop(1);
  WalkResult r = walk_archive(archive);
  std::vector<RefMember> members;
  size_t compared = 0;
  for (const WalkedMember& m : r.members) {
    if (m.method > 1) break;
    members.push_back(RefMember{m.data_area, m.unpacked, m.method});
    ++compared;
  }
  auto expected = reference_decode(members, r.solid);
  for (int bmi2 : {1, 0}) {
    const int used = lz_use_bmi2_loop(bmi2);
    if (bmi2 != used) continue;  // no BMI2 here: the plain loop is the only one
    const WalkResult walked = bmi2 ? r : walk_archive(archive);
    const std::string loop = bmi2 ? " (BMI2 loop)" : " (plain loop)";
    for (size_t i = 0; i < compared; ++i) {
      ASSERT_EQ(walked.members[i].output.size(), expected[i].size()) << what << loop << " member " << i;
      ASSERT_TRUE(walked.members[i].output == expected[i]) << what << loop << " member " << i;
    }
    const WalkResult in_memory = walk_archive_in_memory(archive);
    ASSERT_GE(in_memory.members.size(), compared) << what << loop << " from memory";
    for (size_t i = 0; i < compared; ++i)
      ASSERT_TRUE(in_memory.members[i].output == expected[i]) << what << loop << " from memory, member " << i;
  }
  lz_use_bmi2_loop(1);
}

std::vector<std::vector<LzOp>> random_ops(std::mt19937& rng, size_t history) {
  std::vector<std::vector<LzOp>> blocks;
  int block_count = 1 + int(rng() % 3);
  for (int b = 0; b < block_count; ++b) {
    std::vector<LzOp> ops;
    int n = 1 + int(rng() % 3000);
    for (int i = 0; i < n; ++i) {
      uint32_t kind = rng() % 10;
      if (history < 2 || kind < 5) {
        ops.push_back(lit(uint8_t('a' + rng() % 5)));
        history += 1;
      } else if (kind < 8) {
        uint32_t d = rng() % uint32_t(std::min<size_t>(history, 20000));
        uint32_t base = d <= 255 ? 2 : d <= 8191 ? 3 : 4;
        uint32_t length = base + rng() % 256;
        ops.push_back(match(d, length));
        history += length;
      } else {
        uint32_t slot = rng() % 4;
        uint32_t length = (slot <= 1 ? 2 : 3) + rng() % 200;
        ops.push_back(rep(slot, length));
        history += length;
      }
    }
    blocks.push_back(ops);
  }
  return blocks;
}

}  // namespace

TEST(Reference, RealArchives) {
  for (const char* name : {"method1.ace", "method1-solid.ace"}) {
    std::string path = sample_path(name);
    if (path.empty()) GTEST_SKIP() << "../shared/ace-samples is absent; real archives not compared";
    expect_same_as_reference(file_bytes(path), name);
  }
}

TEST(Reference, GeneratedSolidArchives) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 20; ++round) {
    Bytes archive = main_header(round % 2 ? 0x8000 : 0);
    Bytes history;
    for (int member = 0; member < 3; ++member) {
      if (rng() % 4 == 0) {
        Bytes content(rng() % 5000);
        for (auto& b : content) b = uint8_t(rng());
        archive = concat({archive, file_block(stored_file("s", content))});
        history.insert(history.end(), content.begin(), content.end());
        continue;
      }
      // Matches may reach into earlier members only in solid archives, and
      // random streams may reach before the first byte (zeros there).
      auto blocks = random_ops(rng, round % 2 ? history.size() : 0);
      Bytes content = lz_model(blocks, round % 2 ? history : Bytes(1u << 20, 0));
      archive = concat({archive, file_block(lz_file("m", lz_stream(blocks), content))});
      history.insert(history.end(), content.begin(), content.end());
    }
    expect_same_as_reference(archive, "round " + std::to_string(round));
    WalkResult r = walk_archive(archive);
    for (const WalkedMember& m : r.members) EXPECT_EQ(m.crc, m.stored_crc) << "round " << round;
  }
}

TEST(Reference, EveryShortDistanceAndLength) {
  // Distances below 32 with lengths on both sides of them: a match may be
  // copied in whole pieces when its own bytes lie wholly behind it, and must
  // repeat the bytes it has just written when it is longer than its distance.
  std::mt19937 rng(7);
  std::vector<LzOp> ops;
  for (int k = 0; k < 64; ++k) ops.push_back(lit(uint8_t(rng())));
  for (uint32_t distance = 1; distance <= 32; ++distance) {
    for (uint32_t length = 2; length <= 48; ++length) {
      ops.push_back(match(distance - 1, length));
      ops.push_back(lit(uint8_t(rng())));
      if (length % 5 == 0) ops.push_back(rep(0, length + 1));  // the same distance again, back to back
    }
  }
  const std::vector<std::vector<LzOp>> blocks{ops};
  const Bytes content = lz_model(blocks, Bytes(1u << 20, 0));
  const Bytes archive = concat({main_header(0), file_block(lz_file("short", lz_stream(blocks), content))});
  expect_same_as_reference(archive, "short distances");
  WalkResult r = walk_archive(archive);
  ASSERT_EQ(r.members.size(), 1u);
  EXPECT_TRUE(r.members[0].output == content);
}

TEST(Reference, DamagedArchives) {
  std::vector<Bytes> originals;
  for (const char* name : {"method1.ace", "method1-solid.ace"}) {
    std::string path = sample_path(name);
    if (!path.empty()) originals.push_back(file_bytes(path));
  }
  std::mt19937 rng(99);
  {
    auto blocks = random_ops(rng, 0);
    originals.push_back(concat({main_header(0x8000), file_block(lz_file("g", lz_stream(blocks),
                                                                        lz_model(blocks, Bytes(1u << 20, 0))))}));
  }
  for (int round = 0; round < 150; ++round) {
    Bytes archive = originals[size_t(round) % originals.size()];
    switch (round % 3) {
      case 0:  // flipped bytes in the data
        for (int k = 0; k < 1 + round % 5; ++k) archive[100 + rng() % (archive.size() - 100)] ^= uint8_t(1 + rng() % 255);
        break;
      case 1:  // cut short
        archive.resize(200 + rng() % (archive.size() - 200));
        break;
      default:  // random bytes in a stretch of the data
        for (size_t i = 200 + rng() % 1000, n = 0; n < 300 && i < archive.size(); ++i, ++n) archive[i] = uint8_t(rng());
        break;
    }
    expect_same_as_reference(archive, "round " + std::to_string(round));
  }
}

TEST(Reference, RandomStreams) {
  // Pure noise as an LZ77 member: garbage tables, stale buffer words.
  std::mt19937 rng(31);
  for (int round = 0; round < 60; ++round) {
    Bytes noise(1 + rng() % 9000);
    for (auto& b : noise) b = uint8_t(rng());
    FileSpec member = lz_file("noise", noise, Bytes(rng() % 40000));
    Bytes archive = concat({main_header(0x8000), file_block(member), file_block(member)});
    expect_same_as_reference(archive, "round " + std::to_string(round));
  }
}
