// Canonical code tables of the ACE LZ77 method.
//
// The decoder and the encoder must agree on which code every symbol gets, and
// that assignment depends on the order in which a not-stable quicksort leaves
// symbols of equal width. Both sides therefore start from this one sort: the
// decoder fills its tables from sort_code_widths, an encoder takes its codes
// from assign_codes.
#pragma once

#include <cstdint>

#include "lz_format.h"

// Symbols of the largest alphabet of any method: the SOUND codes of method 2
// (0..288). ACE 1.0's main alphabet has MAIN_SYMBOLS.
constexpr int ACE_MAX_SYMBOLS = 289;

// Work space of the table builder.
struct AceCodeWork {
  uint8_t sort_keys[ACE_MAX_SYMBOLS + 1];
  uint16_t sort_symbols[ACE_MAX_SYMBOLS];
};

// Sorts the widths of symbols 0..last into work (keys descending, with their
// symbols) by the archive format's own unstable quicksort, whose order of
// equal keys is part of the format. Returns how many sorted entries a table
// is built from, shortest codes at the lowest positions: the nonzero widths,
// in the format's order. When fewer than two widths are nonzero, the symbol
// that sorts first gets width 1 in `widths` (so decoding it consumes one
// bit) and the count is 1. The order of the other symbols of width 0 is left
// unfinished (nothing reads it).
int sort_code_widths(int last, uint8_t* widths, AceCodeWork& work);

// Entry point for encoders: the codes the decoder's tables give symbols
// 0..last. codes[s] receives the code of symbol s, widths[s] bits written most
// significant bit first; symbols of width 0 get no code. `widths` is changed
// exactly as the decoder changes it: with a lone nonzero width (or none), the
// first symbol of the sort gets width 1 and code 0. Send a lone symbol with
// width 1: the decoder's table then maps every lookahead to it. Returns 0, or
// 1 when the widths cannot form a table of table_bits (the decoder would reject
// the block).
int assign_codes(int table_bits, int last, uint8_t* widths, uint16_t* codes);
