// Builds small ACE archives and LZ77 bit streams for the tests: block headers
// with correct CRCs, and streams that a decoder following the format reads
// back as the given literals and matches.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

uint32_t raw_crc(const Bytes& bytes);  // CRC register over bytes (test's own bytewise loop)

void put16(Bytes& b, uint32_t v);
void put32(Bytes& b, uint32_t v);

// A block from its body (type byte onward): CRC and size put in front.
Bytes make_block(const Bytes& body);
Bytes main_header(uint16_t flags = 0, const std::string& av_text = "", uint8_t volume = 0);

struct FileSpec {
  std::string name;
  Bytes data;               // the data area
  uint32_t unpacked = 0;
  uint32_t crc = 0xFFFFFFFF;
  uint8_t method = 0;
  uint16_t flags = 0x0001;
  uint16_t parameter = 10;
  uint32_t attributes = 0;
  uint32_t time = 0x5B5A5000;  // 2025-10-26 10:00:00
};
// File header followed by its data area.
Bytes file_block(const FileSpec& member);
// A stored member holding content.
FileSpec stored_file(const std::string& name, const Bytes& content);
// An LZ77 member from its stream and the content it decodes to.
FileSpec lz_file(const std::string& name, const Bytes& stream, const Bytes& content);

// One step of an LZ77 stream.
struct LzOp {
  enum Kind { literal, new_distance, repeat } kind;
  uint32_t value;   // byte, distance value (copy distance - 1) or cache slot 0..3
  uint32_t length;  // match length, 2..259 within the base rules
};
LzOp lit(uint8_t byte);
LzOp match(uint32_t distance_value, uint32_t length);
LzOp rep(uint32_t slot, uint32_t length);

// A stream of one block per entry of blocks. block_size_override, when not
// negative, is written as the first block's size instead of its op count.
Bytes lz_stream(const std::vector<std::vector<LzOp>>& blocks, long block_size_override = -1);
// What the ops produce (the test's own model of the format).
Bytes lz_model(const std::vector<std::vector<LzOp>>& blocks, Bytes history = {});

// Writes bits most significant first into little-endian 32-bit words.
struct BitWriter {
  Bytes bytes;
  uint64_t bit_count = 0;
  void put(uint32_t value, int bits);
  Bytes finish() const;  // padded with zero bits to whole words, plus 8 spare bytes
};
