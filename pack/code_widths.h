// Code widths of one alphabet of the LZ77 stream. The codes themselves come
// from the decoder's own table builder (assign_codes in ace_codes.h).
#pragma once

#include <cstdint>

// Huffman code widths for the frequencies freq[0..n-1], none above
// max_width. Unused symbols get 0; a lone used symbol gets width 1 (the
// decoder reads one bit for it).
void build_code_widths(const uint32_t* freq, int n, int max_width, uint8_t* widths);
