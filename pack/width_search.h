// Code widths for the cheapest block: symbol bits and table bits together.
#pragma once

#include <cstdint>

// Replaces widths (valid widths of freq, e.g. from build_code_widths) by
// widths that cost less as data and table together, when the search finds
// such; they stay within TABLE_BITS and never overfill the table.
void search_code_widths(const uint32_t* freq, int symbols, uint8_t* widths);
