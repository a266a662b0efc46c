// Canonical code tables of the ACE LZ77 method.
//
// The decoder and the encoder must agree on which code every symbol gets, and
// that assignment depends on the order in which a not-stable quicksort leaves
// symbols of equal width. Both sides therefore go through this one procedure:
// the decoder with build_decoding_table, an encoder with assign_codes.
#pragma once

#include <cstdint>

// Symbols of the largest alphabet of any method: the SOUND codes of method 2
// (0..288). ACE 1.0's main alphabet has 283 (literals 0..255, repeat
// distances 256..259, new distance classes 260..282).
constexpr int ACE_MAX_SYMBOLS = 289;

// Work space of the table builder.
struct AceCodeWork {
  uint8_t sort_keys[ACE_MAX_SYMBOLS + 1];
  uint16_t sort_symbols[ACE_MAX_SYMBOLS];
};

// Sorts entries left..right of keys/symbols by key, descending, with the
// archive format's own (unstable) quicksort; every swap moves key and symbol
// together. The order of equal keys is part of the format.
void ace_sort_widths(uint8_t* keys, uint16_t* symbols, int left, int right);

// Sorts the widths of symbols 0..last into work (keys descending, with their
// symbols) and applies the lone-symbol rule below to widths. Returns how many
// sorted entries the table is built from. The nonzero keys and the first entry
// are in the format's order; the order of the other symbols of width 0 is not
// (nothing reads it). The first step of
// build_decoding_table, for decoders that lay out their tables differently.
int sort_code_widths(int last, uint8_t* widths, AceCodeWork& work);

// Fills the first 2^table_bits entries of table from the code widths of
// symbols 0..last, shortest codes at the lowest positions. When fewer than two
// widths are nonzero, the symbol that sorts first gets width 1 in `widths`
// (so decoding it consumes one bit). Entries past the filled part keep what
// they held. Returns 0, or 1 when the widths overfill the table or one exceeds
// table_bits.
int build_decoding_table(int table_bits, int last, uint8_t* widths, uint16_t* table, AceCodeWork& work);

// Entry point for encoders: the codes build_decoding_table gives symbols
// 0..last. codes[s] receives the code of symbol s, widths[s] bits written most
// significant bit first; symbols of width 0 get no code. `widths` is changed
// exactly as the decoder changes it: with a lone nonzero width (or none), the
// first symbol of the sort gets width 1 and code 0. Send a lone symbol with
// width 1: the decoder's table then maps every lookahead to it. Returns 0, or
// 1 when the widths cannot form a table of table_bits (the decoder would reject
// the block).
int assign_codes(int table_bits, int last, uint8_t* widths, uint16_t* codes);
