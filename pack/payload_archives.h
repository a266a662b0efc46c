// Reading package archives for the installer builder: counting members,
// checking names and testing every member's CRC, through the same archive
// view and reader the installer uses.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct ArchiveSummary {
  uint32_t members = 0;        // file and directory members
  uint32_t directories = 0;
  int solid = 0;               // main header flag
  std::string longest_name;    // longest stored member name
  std::vector<std::string> names;  // every stored member name, in archive order
  uint64_t unpacked = 0;       // bytes of all file members
  uint32_t crc_failures = 0;   // members whose data did not match their CRC
  std::string first_failure;   // name of the first such member
};

// Walks the archive that lies at start, size bytes, in file. With test, every
// member is decoded and its CRC compared. Returns 0 when the archive's main
// header was found and its headers could be read to its end, 1 otherwise
// (error says where it stopped). Leaves installer_file and the archive view
// as it found them.
int summarize_archive(FILE* file, uint32_t start, uint32_t size, bool test, ArchiveSummary& summary,
                      std::string& error);
