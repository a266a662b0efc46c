/*
 * Builds the pack tests' inputs and archives: deterministic pseudo-random and text-like byte
 * buffers, an archive written by AceWriter from test members and decoded again with ace_read_back,
 * and an archive built by hand around one raw LZ77 stream. Both archive helpers stamp times from
 * the same fixed value, so the clock never enters the bytes.
 */
#include "pack_test_util.h"

#include <gtest/gtest.h>

#include "ace_headers.h"
#include "test_files.h"

Bytes random_bytes(size_t n, uint32_t seed, uint8_t low, uint8_t high) {
  Bytes out(n);
  // A xorshift generator; the +1 keeps seed 0 from starting it at zero, where it would stay.
  uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  // Computed in 32 bits so the full range works: low 0 and high 255 give a span of 256, which
  // uint8_t could not hold.
  const uint32_t span = static_cast<uint32_t>(high - low) + 1;
  for (size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    out[i] = static_cast<uint8_t>(low + (x >> 24) % span);
  }
  return out;
}

Bytes text_like(size_t n, uint32_t seed) {
  static const char* words[] = {"the ",   "window ", "match ",  "of ",     "archive ", "installer ",
                                "OS/2 ",  "driver ", "\r\n",    "config ", "display ", "{ ",
                                "} ",     "return ", "int ",    "0x1000 ", "path ",    "member "};
  Bytes out;
  // Random bytes pick the words and the noise; indexing modulo r.size() lets the reads wrap past
  // n+16.
  Bytes r = random_bytes(n + 16, seed);
  size_t i = 0;
  while (out.size() < n) {
    const char* w = words[r[i++ % r.size()] % (sizeof words / sizeof *words)];
    for (const char* p = w; *p && out.size() < n; ++p) out.push_back(static_cast<uint8_t>(*p));
    // About 8 of 256 words are followed by one random byte.
    if (r[i++ % r.size()] < 8) out.push_back(r[i % r.size()]);  // some noise
  }
  return out;
}

Bytes write_and_read(const std::vector<TestMember>& members, const AceWriteOptions& options,
                     const std::string& dir, AceReadArchive& back) {
  AceWriter writer(options);
  const uint32_t when = ace_dos_time(1000000000);
  for (const TestMember& m : members) {
    const int rc = m.directory ? writer.add_directory(m.name, when)
                               : writer.add_bytes(m.name, m.data.data(), m.data.size(), when);
    EXPECT_EQ(rc, 0) << writer.error();
  }
  const std::string path = dir + "/t.ace";
  EXPECT_EQ(writer.write(path), 0) << writer.error();
  const std::string bytes = read_file(path);
  Bytes archive(bytes.begin(), bytes.end());
  std::string error;
  // The archive is returned even when writing or reading failed; failures show only as gtest
  // errors.
  EXPECT_EQ(ace_read_back(archive.data(), archive.size(), true, back, &error), 0) << error;
  return archive;
}

Bytes archive_of_stream(const Bytes& stream, uint32_t unpacked, uint32_t crc) {
  Bytes out = ace_main_header(false, ace_dos_time(1000000000));
  AceFileFields f;
  f.packed_size = static_cast<uint32_t>(stream.size());
  f.unpacked_size = unpacked;
  f.crc = crc;
  f.method = ACE_METHOD_LZ77;
  f.name = "stream";
  const Bytes header = ace_file_header(f);
  out.insert(out.end(), header.begin(), header.end());
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}
