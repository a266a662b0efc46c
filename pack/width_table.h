// Sending the code widths of one alphabet as the decoder reads them: last
// symbol, offset, width-code count, width-code widths, then the widths as
// differences modulo count with runs of zeros.
#pragma once

#include <cstdint>

#include "bit_writer.h"

void write_code_widths(BitWriter& bits, const uint8_t* widths, int symbols);
// Bits write_code_widths would spend on these widths.
uint32_t code_widths_cost(const uint8_t* widths, int symbols);
// What sending these widths looks like: the offset and count chosen, the
// width codes' own widths (for steps 0..count-1 and the zero run `count`),
// and the bits of the whole table.
struct WidthTableShape {
  int offset = 0, count = 0;
  uint8_t token_widths[16] = {};
  uint32_t bits = 0;
};
void width_table_shape(const uint8_t* widths, int symbols, WidthTableShape& shape);
// The last symbol sent for these widths: the highest used one, or 0.
int transmitted_last(const uint8_t* widths, int symbols);
// The decoder's codes for widths[0..last] in a table of table_bits bits
// (the widths themselves stay as sent).
void codes_for(const uint8_t* widths, int last, int table_bits, uint16_t* codes);

// Huffman widths are not the cheapest to send: rare symbols whose width
// differs from their neighbours' cost table bits. Lengthens rare codes
// (and then shortens frequent ones into the room that frees) wherever the
// table saves more than the data loses. widths stay within TABLE_BITS and
// never overfill the table.
void tune_code_widths(const uint32_t* freq, int symbols, uint8_t* widths);
