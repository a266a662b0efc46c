// Reads an archive back through the extractor's own reader and decoder, for
// the round-trip tests, the benchmark and the fuzz target: what the writer
// produced is judged by the code that will extract it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct AceReadMember {
  std::string name;
  uint32_t attributes = 0;
  uint32_t dos_time = 0;
  uint8_t method = 0;
  uint32_t packed = 0;
  uint32_t unpacked = 0;
  bool crc_ok = false;
  std::vector<uint8_t> data;  // filled when asked for
};

struct AceReadArchive {
  bool solid = false;
  std::vector<AceReadMember> members;
};

// Decodes every member of the archive in data[0..size). Returns 0 when the
// archive was walked to its end without a decoder error (CRC results are in
// the members), 1 otherwise with *error set.
int ace_read_back(const uint8_t* data, size_t size, bool keep_data, AceReadArchive& out,
                  std::string* error);
int ace_read_back_file(const std::string& path, bool keep_data, AceReadArchive& out,
                       std::string* error);
