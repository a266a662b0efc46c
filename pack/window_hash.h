// Hashes of the first bytes at a window position, shared by the match
// finders. Reads may run a few bytes past the data (the buffer is padded).
#pragma once

#include <cstdint>
#include <cstring>

inline uint32_t read32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline uint64_t read64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
// Of the first four bytes, `bits` wide.
inline uint32_t hash4(const uint8_t* p, int bits) { return (read32(p) * 2654435761u) >> (32 - bits); }
// Of the first three bytes.
inline uint32_t hash3(const uint8_t* p, int bits) {
  return ((read32(p) & 0xFFFFFFu) * 2654435761u) >> (32 - bits);
}
// Of the first `bytes` (5 to 8) bytes.
inline uint32_t hash_bytes(const uint8_t* p, int bytes, int bits) {
  const uint64_t v = read64(p) << (64 - 8 * bytes);
  return static_cast<uint32_t>((v * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}
