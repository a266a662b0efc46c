// Runs the library's reader and decoder over an archive held in memory, the
// way the extraction driver does, and keeps what each member gave.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ace_builder.h"

struct WalkedMember {
  std::string name;
  Bytes data_area;  // the member's data bytes as they lie in the archive
  uint32_t unpacked = 0;
  uint8_t method = 0;
  uint32_t stored_crc = 0;
  uint32_t attributes = 0;
  Bytes output;
  uint32_t crc = 0;
  std::vector<int> chunk_sizes;
};

struct WalkResult {
  bool found = false;
  bool solid = false;
  int extract_error = 0;
  std::vector<WalkedMember> members;
};

// The view may be a slice of the bytes (start, size), as a package is a slice
// of the installer file. window_bits below the usual 20 gives the decoder the
// smaller window it settles for when memory is short.
WalkResult walk_archive(const Bytes& bytes, size_t start = 0, size_t size = SIZE_MAX, int window_bits = 20);
// The same over the memory view (as acetool and the round trip read), where
// the decoder takes the packed bytes where they lie.
WalkResult walk_archive_in_memory(const Bytes& bytes);

// Path of a file in the real sample archives' folder; empty when absent.
std::string sample_path(const std::string& name);
// A file's bytes, empty when it cannot be read.
Bytes file_bytes(const std::string& path);
