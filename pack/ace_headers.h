// Block headers of an ACE archive: the main header and one file header per
// member, each with its header CRC.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ace_header.h"   // flags
#include "lz_decoder.h"   // methods

constexpr uint8_t ACE_VERSION_NEEDED = 10;
constexpr uint8_t ACE_ARCHIVER_VERSION = 12;
constexpr uint8_t ACE_HOST_OS2 = 1;
constexpr uint16_t ACE_DICTIONARY_1MB = 10;  // 2^(10 + 10) bytes

struct AceFileFields {
  uint16_t flags = ACE_FLAG_DATA_SIZE;
  uint32_t packed_size = 0;
  uint32_t unpacked_size = 0;
  uint32_t dos_time = 0;
  uint32_t attributes = 0;
  uint32_t crc = 0xFFFFFFFFu;  // raw register over the unpacked bytes
  uint8_t method = ACE_METHOD_STORED;
  uint8_t quality = 0;
  std::string name;  // backslash-separated
};

std::vector<uint8_t> ace_main_header(bool solid, uint32_t dos_time);
std::vector<uint8_t> ace_file_header(const AceFileFields& fields);
