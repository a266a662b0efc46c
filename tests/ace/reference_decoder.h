// A step-by-step decoder that follows the archive format's procedures word
// for word (32-bit look-ahead, word buffer with its reload, one byte at a
// time), kept beside the fast decoder to compare it against.
#pragma once

#include <cstdint>
#include <vector>

struct RefMember {
  std::vector<uint8_t> data;  // the member's data area
  uint32_t unpacked = 0;
  uint8_t method = 1;
};

// Decodes the members in order, in 2,048-byte chunks as the driver asks for
// them; a solid archive keeps the window from member to member.
std::vector<std::vector<uint8_t>> reference_decode(const std::vector<RefMember>& members, bool solid);
