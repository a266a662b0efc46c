#include "lz_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "ace_crc.h"
#include "ace_header.h"
#include "archive_view.h"
#include "extract_errors.h"
#include "message_box.h"
#include "state.h"

LzDecoder lz_decoder;

namespace {

const char MSG_PASSWORDED[] = "\nFound passworded file. Decryption not supported.\n";
const char MSG_DICTIONARY[] = "\nNot enough memory or dictionary of archive too large.\n";
const char MSG_UNKNOWN_METHOD[] = "\nFile compressed with unknown method. Decompression not possible.\n";
const char MSG_READ_ERROR[] = "\nRead error\n";

constexpr int kArchive = 0;
// Bytes reloaded into the bit buffer behind the two words that carry over.
constexpr int kRefillBytes = LZ_BIT_WORDS * 4 - 8;

// Bit position at which the buffer is reloaded: the start of word 1,022.
constexpr uint32_t kReloadAt = (LZ_BIT_WORDS - 2) * 32;

// Packed bytes put into the bit stream as the words they form turned into
// one big-endian byte stream (every word's bytes reversed), so that any 57
// bits from a bit position come from one unaligned 8-byte load. `to` starts
// a word; of a last word the bytes read go into its place and the rest of
// it keeps what it held, as bytes a short read does not reach in a word
// buffer would.
void reverse_words(uint8_t* to, const uint8_t* from, int32_t count) {
  int32_t k = 0;
#if defined(__SSE2__)
  for (; k + 16 <= count; k += 16) {  // four words at a time
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
    x = _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));  // bytes within halves
    x = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xB1), 0xB1);   // halves within words
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), x);
  }
#endif
  for (; k + 4 <= count; k += 4) {
    uint32_t word;
    std::memcpy(&word, from + k, 4);
    word = __builtin_bswap32(word);
    std::memcpy(to + k, &word, 4);
  }
  for (int32_t i = 0; k + i < count; ++i) to[k + 3 - i] = from[k + i];
}

// Reads up to count packed bytes of the current member into the bit stream
// at `to` (a word's start). Over an archive in memory they are taken from
// where they lie; from a file they go through bit_buffer. Returns the count.
int32_t read_packed_stream(uint8_t* to, int32_t count) {
  if (extract_error != 0 || count <= 0 || data_area_left == 0) return 0;
  const uint32_t piece = std::min(static_cast<uint32_t>(count), data_area_left);
  const uint8_t* bytes = nullptr;
  const long lent = archive_lend(kArchive, &bytes, static_cast<long>(piece));
  if (lent < 0) {
    const int32_t got = read_packed(lz_decoder.bit_buffer, count);
    reverse_words(to, lz_decoder.bit_buffer, got);
    return got;
  }
  data_area_left -= piece;
  reverse_words(to, bytes, static_cast<int32_t>(lent));
  return static_cast<int32_t>(lent);
}

// The bit reader, worked on as a local copy so that it stays in registers
// while the window is written. `bits` holds the stream from `position` on,
// first bit at the top, at least 57 bits of it valid after a refill: enough
// for a whole symbol (code 11, distance bits 21, length code 11).
struct Bits {
  uint32_t position;
  uint64_t bits;

  uint32_t peek(int k) const { return static_cast<uint32_t>(bits >> (64 - k)); }  // 1 <= k <= 32
  // Drops n bits; the caller refills before more than 57 bits are used.
  void consume(int n) {
    bits <<= n;
    position += static_cast<uint32_t>(n);
  }
  // Drops a table entry's code. The shift takes the entry's low bits as its
  // count (the width is below 64), which the processor does anyway, so the
  // width needs no extracting on the way to the next lookup.
  void consume_entry(uint32_t entry) {
    bits <<= entry & 63;
    position += entry & 0xFF;
  }
  // The word-by-word reader reloads as soon as its position reaches word
  // 1,022. No buffer word is read between that moment and this check, and
  // the 57 bits taken before it lie within words 1,022 and 1,023, which the
  // reload keeps (as words 0 and 1), so reloading here leaves the buffer as
  // that reader would, short reads included.
  void reload_if_due() {
    if (__builtin_expect(position >= kReloadAt, 0)) position = reload(position);
  }
  void refill() {
    reload_if_due();
    uint64_t next;
    std::memcpy(&next, lz_decoder.bit_stream + (position >> 3), 8);
    bits = __builtin_bswap64(next) << (position & 7);
  }
  void skip(int n) {  // n <= 31
    consume(n);
    refill();
  }
  uint32_t take(int k) {
    uint32_t v = peek(k);
    skip(k);
    return v;
  }
  // Out of line and free of `this`, so that the reader's address never
  // escapes and it stays in registers.
  __attribute__((noinline)) static uint32_t reload(uint32_t at) {
    uint8_t* stream = lz_decoder.bit_stream;
    std::memcpy(stream, stream + kRefillBytes, 8);
    read_packed_stream(stream + 8, kRefillBytes);
    return at - kReloadAt;
  }
};
// The refill's 8-byte load starts below bit kReloadAt, so it ends inside the
// buffer.
static_assert((kReloadAt - 1) / 8 + 8 <= LZ_BIT_WORDS * 4);

Bits load_bits(LzDecoder& d) {
  Bits b{d.reader.position, 0};
  b.refill();
  return b;
}
void store_bits(LzDecoder& d, const Bits& b) { d.reader.position = b.position; }

// A table entry: the code width in the low byte (so that the entry itself
// can be the shift count that drops the code), above it, for the main
// alphabet's new distances, the count of distance bits that follow the code,
// so that the length code's position is known before the symbol is looked
// at, and the symbol on top.
constexpr int kEntrySymbolShift = 16;
inline uint32_t make_entry(uint32_t symbol, const uint8_t* widths) {
  const int n = static_cast<int>(symbol) - FIRST_DISTANCE_SYMBOL;
  const uint32_t extra = n > 0 ? static_cast<uint32_t>(distance_extra_bits(n)) : 0;
  return static_cast<uint32_t>(widths[symbol]) | extra << 8 | symbol << kEntrySymbolShift;
}
inline uint32_t entry_width(uint32_t entry) { return entry & 0xFF; }
inline uint32_t entry_extra(uint32_t entry) { return (entry >> 8) & 0xFF; }
inline uint32_t entry_symbol(uint32_t entry) { return entry >> kEntrySymbolShift; }

// Entries replicated by whole vectors; the compilers lower them to the widest
// stores the function is built for.
typedef uint32_t Entries4 __attribute__((vector_size(16)));
typedef uint32_t Entries8 __attribute__((vector_size(32)));
typedef uint32_t Entries16 __attribute__((vector_size(64)));

// Builds a table of entries for symbols 0..last, shortest codes first in the
// order of sort_code_widths. Entries past the filled part keep their symbol as
// the procedure leaves them (it clears the table before the width-code
// table, which then lies in its first 128 entries): below keep_below the
// symbol the table holds, above it symbol 0; they take that symbol's current
// width. Returns false when a width the filling reaches exceeds table_bits.
__attribute__((always_inline)) inline bool fill_entries(int table_bits, int last, uint8_t* widths, uint32_t* table,
                                                       AceCodeWork& work, uint32_t keep_below) {
  const int used = sort_code_widths(last, widths, work);
  const uint32_t size = 1u << table_bits;
  uint32_t filled = 0;
  for (int j = used - 1; j >= 0 && filled < size; --j) {
    const int key = work.sort_keys[j];
    if (key > table_bits) return false;
    const uint32_t span = 1u << (table_bits - key);
    if (filled + span > size) return false;
    const uint32_t symbol = work.sort_symbols[j];
    const uint32_t entry = make_entry(symbol, widths);
    // Spans are powers of two that never grow, so each starts at a multiple
    // of itself: from 4 on, whole vectors of entries.
    uint32_t* const to = table + filled;
    if (span <= 2) {
      to[0] = entry;
      to[span - 1] = entry;
    } else if (span == 4) {
      const Entries4 four = Entries4{} + entry;
      std::memcpy(to, &four, sizeof four);
    } else if (span == 8) {
      const Entries8 eight = Entries8{} + entry;
      std::memcpy(to, &eight, sizeof eight);
    } else {
      const Entries16 sixteen = Entries16{} + entry;
      for (uint32_t e = 0; e < span; e += 16) std::memcpy(to + e, &sixteen, sizeof sixteen);
    }
    filled += span;
  }
  for (uint32_t e = filled; e < size; ++e) {
    const uint32_t symbol = e < keep_below ? entry_symbol(table[e]) : 0;
    table[e] = make_entry(symbol, widths);
  }
  return true;
}

// The table builder is built twice, like the symbol loop: most of a table
// lies in spans of 16 entries and more, which AVX2 stores 32 bytes at a time
// where SSE2 stores 16. The choice is made with the loop's; both give the
// same tables.
bool build_entries_plain(int table_bits, int last, uint8_t* widths, uint32_t* table, AceCodeWork& work,
                         uint32_t keep_below) {
  return fill_entries(table_bits, last, widths, table, work, keep_below);
}
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx2"))) bool build_entries_avx2(int table_bits, int last, uint8_t* widths, uint32_t* table,
                                                        AceCodeWork& work, uint32_t keep_below) {
  return fill_entries(table_bits, last, widths, table, work, keep_below);
}
bool use_avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#endif

bool build_entries(int table_bits, int last, uint8_t* widths, uint32_t* table, AceCodeWork& work,
                   uint32_t keep_below) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (use_avx2) return build_entries_avx2(table_bits, last, widths, table, work, keep_below);
#endif
  return build_entries_plain(table_bits, last, widths, table, work, keep_below);
}

// Reads one alphabet's code widths and builds its table. Returns false when a
// table cannot be built (the chunk then ends).
bool read_code_widths(LzDecoder& d, Bits& b, uint32_t* table, uint8_t* widths, int highest) {
  std::memset(widths, 0, MAIN_SYMBOLS);
  int last = static_cast<int>(b.take(WIDTHS_LAST_BITS));
  if (last > highest) last = highest;
  const int offset = static_cast<int>(b.take(WIDTHS_OFFSET_BITS));
  const int count = static_cast<int>(b.take(WIDTHS_COUNT_BITS));
  for (int w = 0; w <= count; ++w) d.width_code_widths[w] = static_cast<uint8_t>(b.take(WIDTH_CODE_WIDTH_BITS));
  if (!build_entries(WIDTH_TABLE_BITS, count, d.width_code_widths, table, d.work, 0)) return false;
  // Each code is a step from the previous width modulo count (0 where count
  // is 0); a run repeats the previous width (a step of 0). The offset is
  // added to nonzero widths. A step takes at most 7 + 4 bits (code and run),
  // so a refill (57 bits) serves several.
  int i = 0;
  int previous = 0;
  int avail = 57;
  while (i <= last) {
    if (avail < WIDTH_TABLE_BITS + ZERO_RUN_BITS) {
      b.refill();
      avail = 57;
    }
    const uint32_t entry = table[b.peek(WIDTH_TABLE_BITS)];
    const int width = static_cast<int>(entry_width(entry));
    b.consume(width);
    avail -= width;
    const int c = static_cast<int>(entry_symbol(entry));
    if (c < count) {
      // Both terms are below count, so one subtraction is the modulo.
      const int v = previous + c;
      previous = v >= count ? v - count : v;
      widths[i++] = static_cast<uint8_t>(previous + (previous != 0 ? offset : 0));
    } else {
      // A run, cut at the last symbol.
      const int end = std::min(i + static_cast<int>(b.peek(ZERO_RUN_BITS)) + ZERO_RUN_MIN, last + 1);
      b.consume(ZERO_RUN_BITS);
      avail -= ZERO_RUN_BITS;
      const uint8_t width = static_cast<uint8_t>(previous + (previous != 0 ? offset : 0));
      while (i < end) widths[i++] = width;
    }
  }
  b.refill();
  return build_entries(TABLE_BITS, last, widths, table, d.work, 1u << WIDTH_TABLE_BITS);
}

bool read_block_tables(LzDecoder& d, Bits& b) {
  if (!read_code_widths(d, b, d.main_table, d.main_widths, MAIN_SYMBOLS - 1)) return false;
  if (!read_code_widths(d, b, d.length_table, d.length_widths, LENGTH_SYMBOLS - 1)) return false;
  d.block_left = static_cast<uint16_t>(b.take(BLOCK_SIZE_BITS));
  return true;
}

template <size_t N>
inline void copy_bytes(uint8_t* to, const uint8_t* from) {
  uint8_t piece[N];
  std::memcpy(piece, from, N);
  std::memcpy(to, piece, N);
}

// The rarer cases of copy_match: short distances, and copies that reach the
// window's end. Out of line, so that the symbol loop keeps its registers.
__attribute__((noinline)) uint32_t copy_match_slow(uint8_t* w, uint32_t pos, uint32_t src, uint32_t length,
                                                   uint32_t mask) {
  const uint32_t safe = mask + 1 - MAX_MATCH - 32;
  if (src < safe && pos < safe) {
    // Neither end can reach the window's end.
    uint8_t* to = w + pos;
    const uint8_t* from = w + src;
    if (src > pos) {
      // The source lies a window's lap back, ahead of the destination: the
      // bytes read are the old ones, as memmove gives them.
      std::memmove(to, from, length);
    } else if (src == pos) {
      // A distance of the window size copies the bytes onto themselves.
    } else if (pos - src == 1) {
      std::memset(to, *from, length);
    } else {
      for (uint32_t i = 0; i < length; ++i) to[i] = from[i];
    }
    return pos + length;
  }
  for (uint32_t i = 0; i < length; ++i) {
    w[pos] = w[src];
    pos = (pos + 1) & mask;
    src = (src + 1) & mask;
  }
  return pos;
}

// Copies a match forward, byte for byte in effect, so that a distance shorter
// than the length repeats the bytes just written. Returns the new position.
inline uint32_t copy_match(uint8_t* w, uint32_t pos, uint32_t distance, uint32_t length, uint32_t mask) {
  uint32_t src = (pos - distance) & mask;
  // Room for the match and two 16-byte pieces beyond it at either end.
  const uint32_t safe = mask + 1 - MAX_MATCH - 32;
  // The pieces need the source at least 16 bytes (or the whole match) behind
  // the destination, or (a window's lap back) the whole match and the 32
  // bytes after it ahead of it. Both read as one range of gap = (pos - src)
  // mod the window size: behind, gap is pos - src, at most pos, far below the
  // upper bound; ahead, src - pos is the window size minus gap. One unsigned
  // compare then, not a branch on which side the source lies, which far
  // matches make random.
  const uint32_t gap = (pos - src) & mask;
  const uint32_t least = std::min(length, 16u);
  if ((pos < safe) & (src < safe) & (gap - least <= mask + 1 - 32 - length - least)) {
    // Pieces of 16 bytes never read what they write themselves within the
    // match; what they read of earlier pieces is already final, and a source
    // a window's lap back lies wholly ahead of everything written. A match no
    // longer than its distance reads only bytes behind it for its own bytes
    // (short ones at distances below 16 are common: 8 most of all). The
    // pieces may run up to 31 bytes past the match; the bytes there are the
    // window's oldest, which a distance near the window size may still read,
    // so they are put back.
    uint8_t* to = w + pos;
    const uint8_t* from = w + src;
#if defined(__SSE2__)
    // Held in registers: through memory the compiler gives them a round trip.
    const __m128i saved0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + length));
    const __m128i saved1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + length + 16));
#else
    uint8_t saved[32];
    std::memcpy(saved, to + length, 32);
#endif
    copy_bytes<16>(to, from);
    copy_bytes<16>(to + 16, from + 16);
    for (uint32_t i = 32; i < length; i += 16) copy_bytes<16>(to + i, from + i);
#if defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + length), saved0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + length + 16), saved1);
#else
    std::memcpy(to + length, saved, 32);
#endif
    return pos + length;
  }
  return copy_match_slow(w, pos, src, length, mask);
}

// Copies count window bytes from start into out, across the window's end,
// and runs the member's CRC over them on the way.
void copy_from_window(LzDecoder& d, uint32_t start, uint8_t* out, uint32_t count) {
  const uint32_t size = d.window_mask + 1;
  const uint32_t first = std::min(count, size - start);
  d.file_crc = crc32_copy(d.file_crc, out, d.window + start, first);
  if (count > first) d.file_crc = crc32_copy(d.file_crc, out + first, d.window, count - first);
}

void copy_to_window(LzDecoder& d, const uint8_t* in, uint32_t count) {
  while (count != 0) {
    const uint32_t piece = std::min(count, d.window_mask + 1 - d.window_pos);
    std::memcpy(d.window + d.window_pos, in, piece);
    d.window_pos = (d.window_pos + piece) & d.window_mask;
    in += piece;
    count -= piece;
  }
}

int stored_chunk(LzDecoder& d, uint8_t* buffer, int capacity) {
  // Never more than the unpacked size, even when the data area is longer.
  const int64_t want = std::min<int64_t>(capacity, d.bytes_left);
  if (want <= 0) return 0;
  const int32_t got = read_packed(buffer, static_cast<int32_t>(want));
  d.bytes_left -= got;
  copy_to_window(d, buffer, static_cast<uint32_t>(got));
  d.file_crc = crc32_accumulate(d.file_crc, buffer, static_cast<size_t>(got));
  return got;
}

// The recent distances in fixed places, most recent first, as the symbol
// loop keeps them: a repeat of cache position k moves positions 0..k-1 back
// by one, a new distance moves all back (as k = 3 does), and either is one
// masked shift of the four, with no branch on k or on the kind.
struct NearDistances {
  alignas(16) uint32_t at[RECENT_DISTANCES];

  static NearDistances from(const RecentDistances& r) {
    NearDistances n;
    for (int k = 0; k < RECENT_DISTANCES; ++k) n.at[k] = r.at(k);
    return n;
  }
  RecentDistances to_ring() const {
    RecentDistances r;
    for (int k = 0; k < RECENT_DISTANCES; ++k) r.ring[(r.front - k) & 3] = at[k];
    return r;
  }
  uint32_t operator[](uint32_t k) const { return at[k]; }
  // Positions 1..moved take the value of the one before them; v goes in front.
  void put_front(uint32_t v, uint32_t moved) {
#if defined(__SSE2__)
    alignas(16) static constexpr uint32_t kMoves[4][4] = {
        {~0u, 0, 0, 0}, {~0u, ~0u, 0, 0}, {~0u, ~0u, ~0u, 0}, {~0u, ~0u, ~0u, ~0u}};
    const __m128i r = _mm_load_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i m = _mm_load_si128(reinterpret_cast<const __m128i*>(kMoves[moved]));
    const __m128i moved_back = _mm_or_si128(_mm_and_si128(m, _mm_slli_si128(r, 4)), _mm_andnot_si128(m, r));
    _mm_store_si128(reinterpret_cast<__m128i*>(at), _mm_or_si128(moved_back, _mm_cvtsi32_si128(static_cast<int>(v))));
#else
    for (uint32_t p = moved; p > 0; --p) at[p] = at[p - 1];
    at[0] = v;
#endif
  }
};

// Decodes symbols into lz_decoder's window until `target` bytes are produced
// (a match may carry past it). Returns the bytes produced. kFullWindow fixes
// the mask at the usual 1 MiB window so that it needs no register. Works on
// the one decoder by name: its tables then need no base register.
template <bool kFullWindow>
__attribute__((always_inline)) inline int32_t decode_symbols(int32_t target) {
  LzDecoder& d = lz_decoder;
  const uint32_t mask = kFullWindow ? WINDOW_SIZE - 1 : d.window_mask;
  uint8_t* const w = d.window;
  Bits b = load_bits(d);
  NearDistances near = NearDistances::from(d.recent);
  // The window position counts on without the mask (it is applied where the
  // window is written), so that the loop runs while it is short of `end`:
  // no count of bytes left to keep up, which would not stay in a register.
  const uint32_t start = d.window_pos;
  const uint32_t end = start + static_cast<uint32_t>(target);
  uint32_t at = start;
  // Symbols left in the block; a block size of 0 lasts 65,536 symbols (the
  // 16-bit counter wraps after the first).
  uint32_t block_left = d.block_left;
  bool stopped = false;
  // The next symbol's table entry is looked up as soon as its bits are at
  // hand, ahead of the refill and the window work of the current one, so
  // that the lookups do not wait on them. A refill gives 57 bits: the longest
  // symbol (code 11, distance bits 21, length code 11) and the next code.
  b.refill();
  uint32_t entry = d.main_table[b.peek(TABLE_BITS)];
  while (static_cast<int32_t>(end - at) > 0) {
    if (block_left == 0) {
      // The tables are read through a copy, so that the reader's address
      // never escapes and it stays in registers in the loop.
      Bits t = b;
      const bool built = read_block_tables(d, t);
      b = t;
      if (!built) {
        // A table that cannot be built ends the chunk at its target; the
        // next chunk reads new tables from where the stream stands.
        stopped = true;
        break;
      }
      block_left = d.block_left != 0 ? d.block_left : 0x10000;
      entry = d.main_table[b.peek(TABLE_BITS)];
    }
    b.consume_entry(entry);
    const uint32_t s = entry_symbol(entry);
    --block_left;
    if (s < FIRST_REPEAT_SYMBOL) {
      entry = d.main_table[b.peek(TABLE_BITS)];
      b.refill();
      w[at & mask] = static_cast<uint8_t>(s);
      ++at;
      continue;
    }
    // The length code's entry, looked up before the distance is worked out,
    // which then takes no branch: new distance or repeat is a coin toss to
    // the branch predictor, and the wrong guesses cost more than computing
    // both.
    const uint32_t extra = entry_extra(entry);
    const uint32_t length_entry = d.length_table[(b.bits << extra) >> (64 - TABLE_BITS)];
    // A new distance of class n: 2^(n-1) plus n-1 bits (extra is 0 below
    // class 2, where the value is n itself); for a repeat it means nothing.
    const uint32_t fresh = (1u << extra) - (s == FIRST_DISTANCE_SYMBOL) + static_cast<uint32_t>((b.bits >> 1) >> (63 - extra));
    b.consume(static_cast<int>(extra));
    const uint32_t k = s & 3;  // cache position of a repeat (FIRST_REPEAT_SYMBOL is a multiple of 4)
    const uint32_t is_new = 0u - static_cast<uint32_t>(s >= FIRST_DISTANCE_SYMBOL);
    const uint32_t dist = (fresh & is_new) | (near[k] & ~is_new);
    const uint32_t base = 2 + ((static_cast<uint32_t>((fresh > 255) + (fresh > 8191)) & is_new) | (static_cast<uint32_t>(k >= 2) & ~is_new));
    near.put_front(dist, k | (is_new & 3));
    b.consume_entry(length_entry);
    const uint32_t length = entry_symbol(length_entry) + base;
    entry = d.main_table[b.peek(TABLE_BITS)];
    b.refill();
    copy_match(w, at & mask, dist + 1, length, mask);
    at += length;
  }
  // A reload that falls due with the chunk's last symbol happens in this
  // chunk, as in the word-by-word reader.
  b.reload_if_due();
  store_bits(d, b);
  d.block_left = static_cast<uint16_t>(block_left);
  d.recent = near.to_ring();
  d.window_pos = at & mask;
  return stopped ? target : static_cast<int32_t>(at - start);
}

// The symbol loop is built twice. The loop shifts the bit register by
// counts taken from table entries; where the processor has BMI2, those
// shifts (shlx, shrx) take one micro-op and leave the flags alone, where the
// classic shift by cl takes up to three on some processors. The choice is
// made once, at run time; both give the same bytes.
template <bool kFullWindow>
__attribute__((noinline)) int32_t decode_symbols_plain(int32_t target) {
  return decode_symbols<kFullWindow>(target);
}
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
template <bool kFullWindow>
__attribute__((noinline, target("bmi2"))) int32_t decode_symbols_bmi2(int32_t target) {
  return decode_symbols<kFullWindow>(target);
}
bool use_bmi2 = (__builtin_cpu_init(), __builtin_cpu_supports("bmi2"));
#endif

int32_t run_symbols(bool full_window, int32_t target) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (use_bmi2) return full_window ? decode_symbols_bmi2<true>(target) : decode_symbols_bmi2<false>(target);
#endif
  return full_window ? decode_symbols_plain<true>(target) : decode_symbols_plain<false>(target);
}

int lz_chunk(LzDecoder& d, uint8_t* buffer, int capacity) {
  const uint32_t start = d.window_pos;
  d.chunk_done = 0;
  // A chunk is copied out of the window only once it is complete, so it must
  // fit the window: the smallest windows are smaller than a chunk.
  const int64_t room = std::min<int64_t>(capacity, int64_t{d.window_mask} + 1) - MAX_MATCH;
  d.chunk_target = static_cast<int32_t>(std::min<int64_t>(room, d.bytes_left));
  if (d.bytes_left <= 0 || d.chunk_target <= 0) return 0;
  const int32_t done = run_symbols(d.window_mask == WINDOW_SIZE - 1, d.chunk_target);
  d.chunk_done = done;

  // A match running past the member's end yields nothing beyond it.
  int64_t produced = done;
  if (produced > d.bytes_left) {
    produced = d.bytes_left;
    d.window_pos = static_cast<uint32_t>(start + produced) & d.window_mask;
  }
  copy_from_window(d, start, buffer, static_cast<uint32_t>(produced));
  d.bytes_left -= produced;
  return static_cast<int>(produced);
}

}  // namespace

int lz_use_bmi2_loop(int wanted) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  use_bmi2 = wanted != 0 && __builtin_cpu_supports("bmi2");
  use_avx2 = wanted != 0 && __builtin_cpu_supports("avx2");
  return use_bmi2 ? 1 : 0;
#else
  (void)wanted;
  return 0;
#endif
}

int32_t read_packed(uint8_t* buffer, int32_t count) {
  if (extract_error != 0 || count <= 0 || data_area_left == 0) return 0;
  int64_t total = 0;
  int32_t wanted = count;
  do {
    const uint32_t piece = std::min(static_cast<uint32_t>(wanted), data_area_left);
    data_area_left -= piece;
    const long got = archive_read(kArchive, buffer, static_cast<long>(piece));
    const bool failed = got < 0 || (static_cast<uint32_t>(got) < piece && installer_file && std::ferror(installer_file));
    if (failed) {
      show_error_box(MSG_READ_ERROR);
      extract_error = EXTRACT_READ_ERROR;
    }
    if (got > 0) total += got;
    buffer += piece;
    wanted -= static_cast<int32_t>(piece);
  } while (extract_error == 0 && wanted > 0 && data_area_left != 0);
  return static_cast<int32_t>(std::min<int64_t>(total, count));
}

namespace {

// The last full window's mapping, kept when it is released: the next
// extraction of the process (an installer extracts two single files, then
// each package) clears it instead of taking a fresh page, whose first touch
// cost milliseconds each time (7 ms on the development machine: the page is
// zeroed, and a virtual machine's host often backs it only then).
#if defined(__linux__)
std::mutex spare_window_lock;
uint8_t* spare_window = nullptr;

[[maybe_unused]] uint8_t* take_spare_window() {
  std::lock_guard<std::mutex> g(spare_window_lock);
  return std::exchange(spare_window, nullptr);
}

// False when a window is kept already; the caller unmaps this one.
bool keep_spare_window(uint8_t* window) {
  std::lock_guard<std::mutex> g(spare_window_lock);
  if (spare_window) return false;
  spare_window = window;
  return true;
}
#endif

// A zeroed window of 2^bits bytes. The full window gets a 2 MiB mapping of
// its own, aligned and advised to be one huge page before it is touched:
// matches reach anywhere in the last megabyte, and with 4 KiB pages a third
// of them (those from more than 32 KiB back) missed the first-level TLB. A
// fresh mapping, not heap memory, because pages the heap has touched before
// stay small. The page is 2 MiB resident instead of 1 MiB; without huge
// pages only what is touched is. *mapped is the mapping's size (0: the
// window came from calloc).
uint8_t* allocate_zeroed(int bits, size_t* mapped) {
  *mapped = 0;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr size_t kHugePage = size_t{2} << 20;
  if (bits == WINDOW_BITS) {
    if (uint8_t* kept = take_spare_window()) {
      std::memset(kept, 0, size_t{1} << bits);
      *mapped = kHugePage;
      return kept;
    }
    // Twice the size, so that an aligned 2 MiB lies inside; the rest goes back.
    void* raw = mmap(nullptr, 2 * kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw != MAP_FAILED) {
      const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
      const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
      const size_t head = aligned - start;  // below kHugePage, so some tail is left too
      if (head != 0) munmap(raw, head);
      munmap(reinterpret_cast<void*>(aligned + kHugePage), kHugePage - head);
      void* window = reinterpret_cast<void*>(aligned);
      madvise(window, kHugePage, MADV_HUGEPAGE);  // advice: the window works without it
      *mapped = kHugePage;
      return static_cast<uint8_t*>(window);  // zeroed by the system
    }
  }
#endif
  return static_cast<uint8_t*>(std::calloc(size_t{1} << bits, 1));
}

}  // namespace

int allocate_window(int largest_bits) {
  release_window();
  LzDecoder& d = lz_decoder;
  d.first_file = 1;
  d.window_bits = static_cast<int16_t>(std::clamp(largest_bits, LZ_MIN_WINDOW_BITS, WINDOW_BITS));
  // Zeroed, so that a distance reaching before the first byte reads zeros
  // rather than whatever the heap held.
  while ((d.window = allocate_zeroed(d.window_bits, &d.window_mapping)) == nullptr) {
    if (d.window_bits == LZ_MIN_WINDOW_BITS) {
      extract_error = EXTRACT_NO_MEMORY;
      return 1;
    }
    --d.window_bits;
  }
  d.window_mask = (1u << d.window_bits) - 1;
  d.window_pos = 0;
  return 0;
}

void release_window() {
#if defined(__linux__)
  if (lz_decoder.window_mapping != 0) {
    if (!keep_spare_window(lz_decoder.window)) munmap(lz_decoder.window, lz_decoder.window_mapping);
  } else
#endif
    std::free(lz_decoder.window);
  lz_decoder = LzDecoder{};
}

void start_file() {
  LzDecoder& d = lz_decoder;
  const AceHeader& h = ace_header;
  // A refused member must not go on producing the previous member's rest.
  d.bytes_left = 0;
  if (h.flags & ACE_FLAG_PASSWORD) {
    show_error_box(MSG_PASSWORDED);
    extract_error = EXTRACT_UNSUPPORTED;
    return;
  }
  d.file_crc = ACE_CRC_INIT;
  d.bytes_left = h.unpacked_size();
  d.method = h.method();
  if (d.window == nullptr) {
    show_error_box(MSG_DICTIONARY);
    extract_error = EXTRACT_NO_MEMORY;
    return;
  }
  if (d.method == ACE_METHOD_LZ77) {
    if ((h.parameter() & 15) + 10 > d.window_bits) {
      show_error_box(MSG_DICTIONARY);
      extract_error = EXTRACT_NO_MEMORY;
      return;
    }
    read_packed_stream(d.bit_stream, LZ_BIT_WORDS * 4);
    d.reader.position = 0;
    d.block_left = 0;
  }
  if (!archive_info.solid || d.first_file) d.window_pos = 0;
  d.recent = RecentDistances{};
  d.first_file = 0;
}

int decode_chunk(uint8_t* buffer, int capacity) {
  LzDecoder& d = lz_decoder;
  if (d.window == nullptr) return 0;  // no window: start_file has refused the member
  // Both kinds run the member's CRC over what they hand out.
  if (d.method == ACE_METHOD_STORED) return stored_chunk(d, buffer, capacity);
  if (d.method == ACE_METHOD_LZ77) return lz_chunk(d, buffer, capacity);
  show_error_box(MSG_UNKNOWN_METHOD);
  extract_error = EXTRACT_UNSUPPORTED;
  return 0;
}
