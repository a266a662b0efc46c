#include "ace_codes.h"

#include <algorithm>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The sorted entries lie between 64 entries of padding on either side: a
// partition's masks are made from whole groups of 16 entries read from either
// end of it, which may reach that far past it.
constexpr int kPad = 64;
constexpr int kPackedSize = kPad + ACE_MAX_SYMBOLS + 1 + kPad;

#if defined(__SSE2__)
// A part whose keys are all equal ends up in an order that depends on its
// size alone (the sort only compares keys). For parts of up to kEqualMax
// entries that order is taken from a table, made at compile time by the
// sort itself, instead of sorting the part down to pairs.
constexpr int kEqualMax = 64;

constexpr void sort_equal_keys(uint8_t* at, int left, int right) {
  // The format's sort with every key equal: both scans stop at once.
  int i = left, j = right;
  do {
    std::swap(at[i++], at[j--]);
  } while (i < j);
  if (left < j - 1) sort_equal_keys(at, left, j);
  if (i < right - 1) sort_equal_keys(at, i, right);
}

struct EqualKeyOrders {
  // Entry t of a sorted part of n equal keys is entry from[start[n] + t].
  uint16_t start[kEqualMax + 1] = {};
  uint8_t from[kEqualMax * (kEqualMax + 1) / 2] = {};
  constexpr EqualKeyOrders() {
    int next = 0;
    for (int n = 1; n <= kEqualMax; ++n) {
      start[n] = static_cast<uint16_t>(next);
      for (int t = 0; t < n; ++t) from[next + t] = static_cast<uint8_t>(t);
      if (n > 1) sort_equal_keys(from + next, 0, n - 1);
      next += n;
    }
  }
};
constexpr EqualKeyOrders kEqualKeyOrders;

// Puts the n entries from e on, all with equal keys, in their sorted order.
void order_equal_keys(uint32_t* e, int n) {
  uint32_t part[kEqualMax];
  for (int t = 0; t < n; ++t) part[t] = e[t];
  const uint8_t* from = kEqualKeyOrders.from + kEqualKeyOrders.start[n];
  for (int t = 0; t < n; ++t) e[t] = part[from[t]];
}

// Parts up to this size are partitioned entry by entry: below it the masks
// cost more than the scans they save. Without SSE2 every part is.
constexpr int kScalarMax = 8;
constexpr int kMaskWords = (ACE_MAX_SYMBOLS + 1 + 63) / 64;

// Entries are below 2^24, so signed compares order them correctly.

// Bit t set where the key of entry e[t] (t = 0..15) is above the pivot.
inline uint32_t above16(const uint32_t* e, __m128i above) {
  const __m128i* p = reinterpret_cast<const __m128i*>(e);
  auto gt = [&](int q) { return _mm_cmpgt_epi32(_mm_loadu_si128(p + q), above); };
  return static_cast<uint32_t>(
      _mm_movemask_epi8(_mm_packs_epi16(_mm_packs_epi32(gt(0), gt(1)), _mm_packs_epi32(gt(2), gt(3)))));
}

// Bit t set where the key of entry e[-t] (t = 0..15) is below the pivot.
inline uint32_t below16_backwards(const uint32_t* e, __m128i below) {
  const __m128i* p = reinterpret_cast<const __m128i*>(e - 15);
  auto lt = [&](int q) { return _mm_shuffle_epi32(_mm_cmpgt_epi32(below, _mm_loadu_si128(p + q)), 0x1B); };
  return static_cast<uint32_t>(
      _mm_movemask_epi8(_mm_packs_epi16(_mm_packs_epi32(lt(3), lt(2)), _mm_packs_epi32(lt(1), lt(0)))));
}

// One partition pass read off bit masks made once, instead of comparing entry
// by entry. Between i and j nothing has moved yet, so there the masks still
// describe the keys: the i scan stops at the next entry whose key is <= pivot
// (a), the j scan at the previous one whose key is >= pivot (b). Behind the
// scans every entry past j holds a key <= pivot and every entry before i one
// >= pivot, so when a > b the scans meet without a swap, i at min(a, j + 1)
// and j at max(b, i - 1); otherwise entries a and b are swapped, and the pass
// goes on while i < j, that is while a + 2 < b. Bits for entries already
// swapped or outside the part say nothing true, but any stop there lies
// beyond the other scan and ends the pass alike. The first j scan stops at
// right, whose key is the pivot. The j scan's mask runs backwards from right
// so that both scans take the lowest remaining bit.
// Returns true when instead the part's keys were all equal and the part is
// now in its final order (parts of at most kEqualMax entries).
template <int kWords>
bool partition_masked(uint32_t* e, int left, int right, uint32_t above, uint32_t below, int& out_i, int& out_j) {
  const int n = right - left + 1;
  const int words = kWords == 1 ? 1 : (n + 63) >> 6;
  const __m128i va = _mm_set1_epi32(static_cast<int>(above));
  const __m128i vb = _mm_set1_epi32(static_cast<int>(below));
  // A word of ones past the last makes both scans stop there at the latest.
  uint64_t fwd[kWords + 1], back[kWords + 1];
  for (int w = 0; w < words; ++w) {
    uint64_t gt = 0, lt = 0;
    for (int q = 0; q < 4 && w * 64 + q * 16 < n; ++q) {
      gt |= static_cast<uint64_t>(above16(e + left + w * 64 + q * 16, va)) << (q * 16);
      lt |= static_cast<uint64_t>(below16_backwards(e + right - w * 64 - q * 16, vb)) << (q * 16);
    }
    fwd[w] = ~gt;
    back[w] = ~lt;
  }
  if constexpr (kWords == 1) {
    if (((~fwd[0] | ~back[0]) & (~0ull >> (64 - n))) == 0) {
      order_equal_keys(e + left, n);
      return true;
    }
  }
  fwd[words] = back[words] = ~0ull;
  int wi = 0, wj = 0;
  uint64_t mi = fwd[0], mj = back[0];
  int j = right;
  for (;;) {
    while (mi == 0) mi = fwd[++wi];
    while (mj == 0) mj = back[++wj];
    const int a = left + wi * 64 + __builtin_ctzll(mi);
    const int b = right - wj * 64 - __builtin_ctzll(mj);
    if (a > b) {
      out_i = std::min(a, j + 1);
      out_j = std::max(b, out_i - 1);
      return false;
    }
    std::swap(e[a], e[b]);
    if (a + 2 >= b) {
      out_i = a + 1;
      out_j = b - 1;
      return false;
    }
    mi &= mi - 1;
    mj &= mj - 1;
    j = b - 1;
  }
}

// Whether the n <= 8 entries from e on all have the key `key`.
inline bool keys_all(const uint32_t* e, int n, uint32_t key) {
  const __m128i k = _mm_set1_epi32(static_cast<int>(key));
  const __m128i* p = reinterpret_cast<const __m128i*>(e);
  const __m128i same = _mm_packs_epi32(_mm_cmpeq_epi32(_mm_srli_epi32(_mm_loadu_si128(p), 16), k),
                                       _mm_cmpeq_epi32(_mm_srli_epi32(_mm_loadu_si128(p + 1), 16), k));
  const uint32_t bits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(same, same))) & 0xFF;
  const uint32_t wanted = (1u << n) - 1;
  return (bits & wanted) == wanted;
}
#endif

// The sort works on entries that carry the key above the symbol, so that a
// swap moves one word; comparisons look at the key alone. The order among
// keys of 0 is left unfinished (a table never reads it): every part holds
// the entries that end up in its positions, so a part from zeros_from on (the
// count of nonzero keys, at least 1 so that the first entry is always sorted)
// holds only keys of 0 and is left as it is.
void sort_packed(uint32_t* e, int left, int right, int zeros_from) {
  if (left >= zeros_from) return;
  const uint32_t pivot = e[right] >> 16;
  const uint32_t above = pivot << 16 | 0xFFFF;  // e > above: key > pivot
  const uint32_t below = pivot << 16;           // e < below: key < pivot
  int i = left;
  int j = right;
#if defined(__SSE2__)
  const int n = right - left + 1;
  if (n > 64) {
    partition_masked<kMaskWords>(e, left, right, above, below, i, j);
  } else if (n > kScalarMax) {
    if (partition_masked<1>(e, left, right, above, below, i, j)) return;
  } else if (keys_all(e + left, n, pivot)) {
    order_equal_keys(e + left, n);
    return;
  } else
#endif
  {
    do {
      while (e[i] > above) ++i;
      while (e[j] < below) --j;
      if (i <= j) {
        std::swap(e[i], e[j]);
        ++i;
        --j;
      }
    } while (i < j);
  }
  if (left < j) {
    if (left < j - 1)
      sort_packed(e, left, j, zeros_from);
    else if ((e[left] >> 16) < (e[j] >> 16))
      std::swap(e[left], e[j]);
  }
  if (i < right) {
    if (i < right - 1)
      sort_packed(e, i, right, zeros_from);
    else if ((e[i] >> 16) < (e[right] >> 16))
      std::swap(e[i], e[right]);
  }
}

// packed[k] := widths[k] above symbol k, for k = 0..last. Returns how many
// widths are nonzero.
int pack_entries(const uint8_t* widths, int last, uint32_t* packed) {
  int k = 0, zeros = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  __m128i zero_lanes = zero;  // minus the zeros seen in each byte lane (at most 18)
  __m128i symbols = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
  const __m128i step = _mm_set1_epi16(8);
  for (; k + 15 <= last; k += 16) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(widths + k));
    zero_lanes = _mm_add_epi8(zero_lanes, _mm_cmpeq_epi8(w, zero));
    const __m128i lo = _mm_unpacklo_epi8(w, zero), hi = _mm_unpackhi_epi8(w, zero);
    __m128i* out = reinterpret_cast<__m128i*>(packed + k);
    _mm_storeu_si128(out, _mm_unpacklo_epi16(symbols, lo));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(symbols, lo));
    symbols = _mm_add_epi16(symbols, step);
    _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(symbols, hi));
    _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(symbols, hi));
    symbols = _mm_add_epi16(symbols, step);
  }
  const __m128i sums = _mm_sad_epu8(_mm_sub_epi8(zero, zero_lanes), zero);
  zeros = _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
#endif
  for (; k <= last; ++k) {
    packed[k] = static_cast<uint32_t>(widths[k]) << 16 | static_cast<uint32_t>(k);
    zeros += widths[k] == 0;
  }
  return last + 1 - zeros;
}

// The inverse for entries 0..last: keys and symbols apart again.
void unpack_entries(const uint32_t* packed, int last, uint8_t* keys, uint16_t* symbols) {
  int k = 0;
#if defined(__SSE2__)
  auto symbols_of = [](__m128i v) { return _mm_srai_epi32(_mm_slli_epi32(v, 16), 16); };
  for (; k + 15 <= last; k += 16) {
    const __m128i* in = reinterpret_cast<const __m128i*>(packed + k);
    const __m128i v0 = _mm_loadu_si128(in), v1 = _mm_loadu_si128(in + 1);
    const __m128i v2 = _mm_loadu_si128(in + 2), v3 = _mm_loadu_si128(in + 3);
    const __m128i k01 = _mm_packs_epi32(_mm_srli_epi32(v0, 16), _mm_srli_epi32(v1, 16));
    const __m128i k23 = _mm_packs_epi32(_mm_srli_epi32(v2, 16), _mm_srli_epi32(v3, 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(keys + k), _mm_packus_epi16(k01, k23));
    // Sign-extended low halves pack back to the same 16 bits.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(symbols + k), _mm_packs_epi32(symbols_of(v0), symbols_of(v1)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(symbols + k + 8), _mm_packs_epi32(symbols_of(v2), symbols_of(v3)));
  }
#endif
  for (; k <= last; ++k) {
    keys[k] = static_cast<uint8_t>(packed[k] >> 16);
    symbols[k] = static_cast<uint16_t>(packed[k]);
  }
}

}  // namespace

int sort_code_widths(int last, uint8_t* widths, AceCodeWork& work) {
  // The sort puts the nonzero widths first, so they are the leading nonzero
  // keys the table is built from.
  int used;
  if (last > 0) {
    uint32_t storage[kPackedSize];
    uint32_t* packed = storage + kPad;
    std::fill(storage, packed, 0u);
    used = pack_entries(widths, last, packed);
    std::fill(packed + last + 1, storage + kPackedSize, 0u);
    sort_packed(packed, 0, last, std::max(used, 1));
    unpack_entries(packed, last, work.sort_keys, work.sort_symbols);
  } else {
    work.sort_keys[0] = widths[0];
    work.sort_symbols[0] = 0;
    used = widths[0] != 0 ? 1 : 0;
  }
  work.sort_keys[last + 1] = 0;
  if (used < 2) {
    widths[work.sort_symbols[0]] = 1;
    if (used == 0) used = 1;
  }
  return used;
}

int assign_codes(int table_bits, int last, uint8_t* widths, uint16_t* codes) {
  AceCodeWork work;
  int used = sort_code_widths(last, widths, work);
  for (int k = 0; k <= last; ++k) codes[k] = 0;
  const uint32_t size = 1u << table_bits;
  uint32_t filled = 0;
  int j = used - 1;
  for (; j >= 0 && filled < size; --j) {
    int key = work.sort_keys[j];
    if (key > table_bits) return 1;
    uint32_t span = 1u << (table_bits - key);
    if (filled + span > size) return 1;
    uint16_t symbol = work.sort_symbols[j];
    // The table position of a code is the code followed by zero bits.
    codes[symbol] = static_cast<uint16_t>(widths[symbol] == 0 ? 0 : filled >> (table_bits - widths[symbol]));
    filled += span;
  }
  // Symbols left over once the table is full would never be decoded.
  return j >= 0 ? 1 : 0;
}
