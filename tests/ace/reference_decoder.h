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

// The format's sort of code widths: descending, by its own quicksort, which
// leaves equal keys in an order that is part of the format. Each swap moves
// a key and its symbol together; keys[right + 1] must be readable.
void reference_sort_widths(uint8_t* keys, uint16_t* symbols, int left, int right);

// The format's table builder: the first 2^table_bits entries of table from
// the code widths of symbols 0..last, shortest codes first; with fewer than
// two nonzero widths the symbol that sorts first gets width 1 in widths.
// False when a width it reaches exceeds table_bits or the table overflows.
bool reference_build_table(int table_bits, int last, uint8_t* widths, uint16_t* table);
