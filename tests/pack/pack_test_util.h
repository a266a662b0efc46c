// Helpers of the writer tests: test data and archives
// written and read back through the extractor's decoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ace_readback.h"
#include "ace_writer.h"

using Bytes = std::vector<uint8_t>;

// Deterministic pseudo-random bytes drawn from [low, high].
Bytes random_bytes(size_t n, uint32_t seed, uint8_t low = 0, uint8_t high = 255);
// Text-like data with plenty of repeats at short and long distances.
Bytes text_like(size_t n, uint32_t seed);

struct TestMember {
  std::string name;
  Bytes data;
  bool directory = false;
};

// Writes the members with options into a file below dir, reads it back and
// returns the archive's bytes; failures are reported through gtest.
Bytes write_and_read(const std::vector<TestMember>& members, const AceWriteOptions& options,
                     const std::string& dir, AceReadArchive& back);

// Wraps a raw LZ77 stream in an archive of one member (method 1).
Bytes archive_of_stream(const Bytes& stream, uint32_t unpacked, uint32_t crc);
