// Decoding of OS/2 bitmap files into plain pixels for the renderers.
#include <cstring>

#include "pm_resources.h"

namespace {

// Both readers are little-endian and read with no bounds check, so every caller first makes sure
// the bytes lie inside the buffer.
uint32_t read_u16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t read_u32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24); }

// Largest picture we accept; protects against sizes that would overflow the
// row arithmetic or exhaust memory.
constexpr uint32_t kMaxSide = 16384;

}  // namespace

bool pm_decode_bitmap(const void* data, size_t size, PmImage* out) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // The smallest acceptable input is the 14-byte file header followed by a 12-byte info header;
  // any rejection returns false before out is written.
  if (!p || size < 14 + 12 || p[0] != 'B' || p[1] != 'M') return false;
  const uint32_t off_bits = read_u32(p + 10);
  const uint8_t* info = p + 14;
  const uint32_t cb_fix = read_u32(info);
  // cb_fix is the size of the info header; 12 selects the 1.x layout, and larger values select the
  // layout with 32-bit sizes.
  if (cb_fix < 12 || 14 + (size_t)cb_fix > size) return false;

  uint32_t cx, cy, bpp, compression = 0, colors_used = 0, entry_size;
  if (cb_fix == 12) {  // 1.x header: 16-bit sizes, 3-byte palette entries
    cx = read_u16(info + 4);
    cy = read_u16(info + 6);
    bpp = read_u16(info + 10);
    entry_size = 3;
  } else {
    if (cb_fix < 16) return false;
    cx = read_u32(info + 4);
    cy = read_u32(info + 8);
    bpp = read_u16(info + 14);
    if (cb_fix >= 20) compression = read_u32(info + 16);
    if (cb_fix >= 36) colors_used = read_u32(info + 32);
    entry_size = 4;
  }
  // Only uncompressed pictures are decoded, and kMaxSide bounds both sides before any size
  // arithmetic.
  if (compression != 0 || cx == 0 || cy == 0 || cx > kMaxSide || cy > kMaxSide) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return false;

  uint32_t palette[256] = {};
  if (bpp <= 8) {
    // A colors_used of 0 means a full palette: for example, 4 bpp gives 16 entries. A larger count
    // is rejected so palette[256] cannot overflow. Entries that are not listed stay 0.
    uint32_t count = colors_used ? colors_used : (1u << bpp);
    if (count > (1u << bpp)) return false;
    size_t pal_off = 14 + (size_t)cb_fix;
    if (pal_off + (size_t)count * entry_size > size) return false;
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* e = p + pal_off + (size_t)i * entry_size;
      // Palette entries are stored blue, green, red and are packed here as 0xRRGGBB.
      palette[i] = (e[2] << 16) | (e[1] << 8) | e[0];
    }
  }

  // Each row is padded to a multiple of 4 bytes: cx=10 at 4 bpp is 40 bits, so (40+31)/32=2 words,
  // or 8 bytes.
  const size_t row_bytes = (((size_t)cx * bpp + 31) / 32) * 4;
  // Dividing instead of multiplying row_bytes by cy avoids overflow, and row_bytes is never 0
  // because cx is at least 1.
  if (off_bits > size || (size - off_bits) / row_bytes < cy) return false;

  out->width = (int)cx;
  out->height = (int)cy;
  out->pixels.assign((size_t)cx * cy, 0);
  for (uint32_t row = 0; row < cy; ++row) {
    // Rows are stored bottom-up; the image keeps them top-down.
    const uint8_t* src = p + off_bits + (size_t)row * row_bytes;
    uint32_t* dst = &out->pixels[(size_t)(cy - 1 - row) * cx];
    for (uint32_t x = 0; x < cx; ++x) {
      uint32_t v;
      switch (bpp) {
        // In 1 bpp data the leftmost pixel of each byte is its high bit.
        case 1: v = palette[(src[x / 8] >> (7 - x % 8)) & 1]; break;
        // In 4 bpp data the even x takes the high nibble.
        case 4: v = palette[(src[x / 2] >> (x % 2 ? 0 : 4)) & 15]; break;
        case 8: v = palette[src[x]]; break;
        // 24 bpp pixels are stored blue, green, red.
        default: v = (src[3 * x + 2] << 16) | (src[3 * x + 1] << 8) | src[3 * x]; break;
      }
      dst[x] = v;
    }
  }
  return true;
}
