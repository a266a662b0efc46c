#include "ace_crc.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

// Table 0 is the classic byte table; table k advances a byte that sits k
// positions further ahead, so eight bytes are folded in per step.
constexpr CrcTables make_tables() {
  CrcTables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i;
    for (int b = 0; b < 8; ++b) r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
    t[0][i] = r;
  }
  for (uint32_t i = 0; i < 256; ++i)
    for (int k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}

constexpr CrcTables kTables = make_tables();

// With kCopy, the functions below also store every piece they read at the
// same offset from `out` as from `in`: the copy is made in the same pass,
// while the bytes are in registers anyway.
template <bool kCopy>
uint32_t crc_tables(uint32_t r, const uint8_t* p, size_t count, const uint8_t* in, uint8_t* out) {
  while (count >= 8) {
    uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + 4, 4);
    if constexpr (kCopy) std::memcpy(out + (p - in), p, 8);
    lo ^= r;  // little-endian host: byte 0 of the stream is the low byte
    r = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
        kTables[4][lo >> 24] ^ kTables[3][hi & 0xFF] ^ kTables[2][(hi >> 8) & 0xFF] ^
        kTables[1][(hi >> 16) & 0xFF] ^ kTables[0][hi >> 24];
    p += 8;
    count -= 8;
  }
  for (; count != 0; --count, ++p) {
    if constexpr (kCopy) out[p - in] = *p;
    r = kTables[0][(r ^ *p) & 0xFF] ^ (r >> 8);
  }
  return r;
}

#if defined(__x86_64__)
// Carry-less multiplication folds 64 bytes per step into four 128-bit
// remainders, which are then folded together and reduced (Barrett) to the
// 32-bit register. Works on the raw register; count is a multiple of 16, at
// least 64.
template <bool kCopy>
__attribute__((target("pclmul,sse4.1"))) inline __m128i take(const uint8_t* p, const uint8_t* in, uint8_t* out) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  if constexpr (kCopy) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (p - in)), v);
  return v;
}

// One 128-bit remainder folded over the next 128 bits (constants in k).
__attribute__((target("pclmul,sse4.1"))) inline __m128i fold(__m128i acc, __m128i next, __m128i k) {
  __m128i lo = _mm_clmulepi64_si128(acc, k, 0x00);
  __m128i hi = _mm_clmulepi64_si128(acc, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(hi, next), lo);
}

// With 512-bit carry-less multiplies, four 64-byte remainders fold 256 bytes
// per step; they are then folded into one, whose four 128-bit lanes are the
// x1..x4 of the 64-byte loop below. The same polynomial arithmetic, so the
// same register. Takes x1..x4 of the first 64 bytes; needs len >= 192.
#define KX_WIDE_TARGET "avx512f,avx512dq,vpclmulqdq,pclmul,sse4.1"
__attribute__((target(KX_WIDE_TARGET))) inline __m512i fold_wide(__m512i acc, __m512i next, __m512i k) {
  const __m512i lo = _mm512_clmulepi64_epi128(acc, k, 0x00);
  const __m512i hi = _mm512_clmulepi64_epi128(acc, k, 0x11);
  return _mm512_ternarylogic_epi64(lo, hi, next, 0x96);  // lo ^ hi ^ next
}

template <bool kCopy>
__attribute__((target(KX_WIDE_TARGET))) inline __m512i take_wide(const uint8_t* p, const uint8_t* in, uint8_t* out) {
  const __m512i v = _mm512_loadu_si512(p);
  if constexpr (kCopy) _mm512_storeu_si512(out + (p - in), v);
  return v;
}

template <bool kCopy>
__attribute__((target(KX_WIDE_TARGET))) void crc_fold_256(const uint8_t*& buf, size_t& len, __m128i& x1,
                                                           __m128i& x2, __m128i& x3, __m128i& x4,
                                                           const uint8_t* in, uint8_t* out) {
  // Folding distances of 2,048 and 512 bits (the latter as k1k2 below).
  const __m512i k2048 = _mm512_set_epi64(0x01322d1430, 0x011542778a, 0x01322d1430, 0x011542778a, 0x01322d1430,
                                         0x011542778a, 0x01322d1430, 0x011542778a);
  const __m512i k512 = _mm512_set_epi64(0x01c6e41596, 0x0154442bd4, 0x01c6e41596, 0x0154442bd4, 0x01c6e41596,
                                        0x0154442bd4, 0x01c6e41596, 0x0154442bd4);
  __m512i a0 = _mm512_inserti64x2(_mm512_castsi128_si512(x1), x2, 1);
  a0 = _mm512_inserti64x2(a0, x3, 2);
  a0 = _mm512_inserti64x2(a0, x4, 3);
  __m512i a1 = take_wide<kCopy>(buf, in, out);
  __m512i a2 = take_wide<kCopy>(buf + 64, in, out);
  __m512i a3 = take_wide<kCopy>(buf + 128, in, out);
  buf += 192;
  len -= 192;
  while (len >= 256) {
    a0 = fold_wide(a0, take_wide<kCopy>(buf, in, out), k2048);
    a1 = fold_wide(a1, take_wide<kCopy>(buf + 64, in, out), k2048);
    a2 = fold_wide(a2, take_wide<kCopy>(buf + 128, in, out), k2048);
    a3 = fold_wide(a3, take_wide<kCopy>(buf + 192, in, out), k2048);
    buf += 256;
    len -= 256;
  }
  a1 = fold_wide(a0, a1, k512);
  a2 = fold_wide(a1, a2, k512);
  a3 = fold_wide(a2, a3, k512);
  x1 = _mm512_extracti64x2_epi64(a3, 0);
  x2 = _mm512_extracti64x2_epi64(a3, 1);
  x3 = _mm512_extracti64x2_epi64(a3, 2);
  x4 = _mm512_extracti64x2_epi64(a3, 3);
}

const bool kHaveWideClmul = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                            __builtin_cpu_supports("vpclmulqdq");

template <bool kCopy>
__attribute__((target("pclmul,sse4.1"))) uint32_t crc_folded(uint32_t crc, const uint8_t* buf, size_t len,
                                                             const uint8_t* in, uint8_t* out) {
  alignas(16) static const uint64_t k1k2[] = {0x0154442bd4, 0x01c6e41596};
  alignas(16) static const uint64_t k3k4[] = {0x01751997d0, 0x00ccaa009e};
  alignas(16) static const uint64_t k5k0[] = {0x0163cd6124, 0x0000000000};
  alignas(16) static const uint64_t poly[] = {0x01db710641, 0x01f7011641};

  __m128i x1 = take<kCopy>(buf, in, out), x2 = take<kCopy>(buf + 16, in, out);
  __m128i x3 = take<kCopy>(buf + 32, in, out), x4 = take<kCopy>(buf + 48, in, out);
  x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
  buf += 64;
  len -= 64;
  if (kHaveWideClmul && len >= 448) crc_fold_256<kCopy>(buf, len, x1, x2, x3, x4, in, out);
  while (len >= 64) {
    __m128i x5 = _mm_clmulepi64_si128(x1, x0, 0x00);
    __m128i x6 = _mm_clmulepi64_si128(x2, x0, 0x00);
    __m128i x7 = _mm_clmulepi64_si128(x3, x0, 0x00);
    __m128i x8 = _mm_clmulepi64_si128(x4, x0, 0x00);
    x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
    x2 = _mm_clmulepi64_si128(x2, x0, 0x11);
    x3 = _mm_clmulepi64_si128(x3, x0, 0x11);
    x4 = _mm_clmulepi64_si128(x4, x0, 0x11);
    x1 = _mm_xor_si128(_mm_xor_si128(x1, x5), take<kCopy>(buf, in, out));
    x2 = _mm_xor_si128(_mm_xor_si128(x2, x6), take<kCopy>(buf + 16, in, out));
    x3 = _mm_xor_si128(_mm_xor_si128(x3, x7), take<kCopy>(buf + 32, in, out));
    x4 = _mm_xor_si128(_mm_xor_si128(x4, x8), take<kCopy>(buf + 48, in, out));
    buf += 64;
    len -= 64;
  }
  x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
  x1 = fold(x1, x2, x0);
  x1 = fold(x1, x3, x0);
  x1 = fold(x1, x4, x0);
  while (len >= 16) {
    x1 = fold(x1, take<kCopy>(buf, in, out), x0);
    buf += 16;
    len -= 16;
  }
  // 128 bits to 64, then the Barrett reduction.
  x2 = _mm_clmulepi64_si128(x1, x0, 0x10);
  x3 = _mm_setr_epi32(~0, 0, ~0, 0);
  x1 = _mm_srli_si128(x1, 8);
  x1 = _mm_xor_si128(x1, x2);
  x0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
  x2 = _mm_srli_si128(x1, 4);
  x1 = _mm_and_si128(x1, x3);
  x1 = _mm_clmulepi64_si128(x1, x0, 0x00);
  x1 = _mm_xor_si128(x1, x2);
  x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
  x2 = _mm_and_si128(x1, x3);
  x2 = _mm_clmulepi64_si128(x2, x0, 0x10);
  x2 = _mm_and_si128(x2, x3);
  x2 = _mm_clmulepi64_si128(x2, x0, 0x00);
  x1 = _mm_xor_si128(x1, x2);
  return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

const bool kHaveClmul = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
#endif

template <bool kCopy>
uint32_t crc_run(uint32_t r, const uint8_t* in, size_t count, uint8_t* out) {
  const uint8_t* p = in;
#if defined(__x86_64__)
  if (kHaveClmul && count >= 64) {
    const size_t folded = count & ~size_t{15};
    r = crc_folded<kCopy>(r, p, folded, in, out);
    p += folded;
    count -= folded;
  }
#endif
  return crc_tables<kCopy>(r, p, count, in, out);
}

}  // namespace

uint32_t crc32_accumulate(uint32_t r, const void* bytes, size_t count) {
  return crc_run<false>(r, static_cast<const uint8_t*>(bytes), count, nullptr);
}

uint32_t crc32_copy(uint32_t r, void* out, const void* in, size_t count) {
  return crc_run<true>(r, static_cast<const uint8_t*>(in), count, static_cast<uint8_t*>(out));
}
