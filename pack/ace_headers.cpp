/*
 * Builds the byte images of the archive's main header and of one file header. Each builder
 * reserves four zero bytes, appends the body fields little-endian and passes the vector to seal,
 * which writes the body's length and header CRC into those four bytes.
 */
#include "ace_headers.h"

#include "ace_crc.h"

namespace {

// Low byte first; any bits of v above 16 are dropped.
void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// Fills in the size and CRC fields in front of the header body.
std::vector<uint8_t> seal(std::vector<uint8_t> block) {
  // The length counts only the body after the four prefix bytes, and the CRC covers the same
  // range. A file header named "a" has a 32-byte body, so it is 36 bytes in all.
  const size_t size = block.size() - 4;
  block[2] = static_cast<uint8_t>(size);
  block[3] = static_cast<uint8_t>(size >> 8);
  // Only the low 16 bits of the CRC register are stored.
  const uint32_t crc = crc32_accumulate(ACE_CRC_INIT, block.data() + 4, size);
  block[0] = static_cast<uint8_t>(crc);
  block[1] = static_cast<uint8_t>(crc >> 8);
  return block;
}

}  // namespace

std::vector<uint8_t> ace_main_header(bool solid, uint32_t dos_time) {
  std::vector<uint8_t> b(4, 0);
  b.push_back(0);  // main header
  put16(b, solid ? ACE_FLAG_SOLID : 0);
  for (char c : std::string("**ACE**")) b.push_back(static_cast<uint8_t>(c));
  b.push_back(ACE_VERSION_NEEDED);
  b.push_back(ACE_ARCHIVER_VERSION);
  b.push_back(ACE_HOST_OS2);
  b.push_back(0);  // volume number
  put32(b, dos_time);
  for (int i = 0; i < 8; ++i) b.push_back(0);  // reserved
  b.push_back(0);  // no authenticity-verification text
  return seal(std::move(b));
}

std::vector<uint8_t> ace_file_header(const AceFileFields& f) {
  std::vector<uint8_t> b(4, 0);
  b.push_back(1);  // file header
  put16(b, f.flags);
  put32(b, f.packed_size);
  put32(b, f.unpacked_size);
  put32(b, f.dos_time);
  put32(b, f.attributes);
  put32(b, f.crc);
  b.push_back(f.method);
  b.push_back(f.quality);
  put16(b, ACE_DICTIONARY_1MB);
  put16(b, 0);  // reserved
  put16(b, static_cast<uint32_t>(f.name.size()));
  b.insert(b.end(), f.name.begin(), f.name.end());
  return seal(std::move(b));
}
