// The ACE decompressor: stored members and the LZ77 method with canonical
// codes, handed out in chunks through a sliding window that carries over from
// member to member in solid archives. One decoder per extraction call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ace_codes.h"
#include "lz_format.h"

// The driver's output chunk; an LZ77 chunk holds back MAX_MATCH bytes of it
// for the match that ends the chunk.
constexpr int LZ_CHUNK_SIZE = 2048;
// Smallest window allocate_window settles for: the smallest dictionary.
constexpr int LZ_MIN_WINDOW_BITS = 10;
constexpr int LZ_BIT_WORDS = 1024;

enum : uint8_t { ACE_METHOD_STORED = 0, ACE_METHOD_LZ77 = 1 };

// Bit reader over the packed bytes. The bytes go through a 4,096-byte buffer
// of 32-bit little-endian words whose bits are taken most significant first;
// the buffer is reloaded 4,088 bytes at a time once the reader reaches word
// 1,022 (the last two words carry over), and words a short read does not
// reach keep their contents. `position` is the bit position in the buffer.
struct LzBits {
  uint32_t position;
};

struct LzDecoder {
  uint8_t* window;
  size_t window_mapping;  // bytes mapped for the window; 0 when it came from calloc
  int16_t window_bits;
  uint32_t window_mask;
  uint32_t window_pos;

  // The buffer's words, each one's bytes reversed (one big-endian stream).
  uint8_t bit_stream[LZ_BIT_WORDS * 4];
  uint8_t bit_buffer[LZ_BIT_WORDS * 4];  // packed bytes read from a file, before they go into bit_stream
  LzBits reader;

  // Decoding tables: each entry holds its symbol with that symbol's code
  // width beside it (symbol | width << 16), so one lookup gives both. The
  // width-code table is built into the first 128 entries of the table being
  // read, and entries a table does not fill keep their symbol.
  uint32_t main_table[1 << TABLE_BITS];
  uint8_t main_widths[MAIN_SYMBOLS];
  uint32_t length_table[1 << TABLE_BITS];
  uint8_t length_widths[MAIN_SYMBOLS];
  uint8_t width_code_widths[16];
  AceCodeWork work;

  RecentDistances recent;
  uint16_t block_left;
  int32_t chunk_done;
  int32_t chunk_target;
  int64_t bytes_left;  // wide enough for any 32-bit unpacked size
  uint8_t method;
  int32_t first_file;
  uint32_t file_crc;
};

extern LzDecoder lz_decoder;

// Allocates the window (2^largest_bits bytes, at most 2^WINDOW_BITS, halved
// while memory is short). Returns 0, or 1 with extract_error EXTRACT_NO_MEMORY
// when not even the smallest fits.
int allocate_window(int largest_bits = WINDOW_BITS);
// Releases the window and returns the decoder to its initial state.
void release_window();

// Prepares the member whose file header is in ace_header. May show an error
// box and set extract_error (encrypted member, dictionary too large).
void start_file();

// Produces the member's next bytes into buffer (capacity must exceed MAX_MATCH; the
// driver passes LZ_CHUNK_SIZE) and runs file_crc over them. Returns the count;
// 0 when the member is complete or an error stopped it. Never yields more
// than the member's unpacked size.
int decode_chunk(uint8_t* buffer, int capacity);

// Chooses the symbol loop built for BMI2 and the table builder built for
// AVX2 (when wanted and the processor has them) or the ones for every
// processor; all give the same bytes. The BMI2 and AVX2 builds are chosen at
// start where the processor has them. Returns 1 when the BMI2 loop is in
// use. For the tests, which run both.
int lz_use_bmi2_loop(int wanted);

// Reads up to count packed bytes of the current member, never past its data
// area. Returns the count read.
int32_t read_packed(uint8_t* buffer, int32_t count);
