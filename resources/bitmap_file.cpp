#include "bitmap_file.h"

namespace {
constexpr uint32_t FILE_HEADER_SIZE = 14;
constexpr uint32_t INFO_HEADER_SIZE = 64;
constexpr uint32_t PALETTE_SIZE = 256 * 4;

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
}  // namespace

std::vector<uint8_t> encode_os2_bitmap(const IndexedPicture& picture) {
  const uint32_t row_bytes = (static_cast<uint32_t>(picture.width) + 3) & ~3u;
  const uint32_t image_size = row_bytes * static_cast<uint32_t>(picture.height);
  const uint32_t bits_offset = FILE_HEADER_SIZE + INFO_HEADER_SIZE + PALETTE_SIZE;
  std::vector<uint8_t> out;
  out.reserve(bits_offset + image_size);

  // BITMAPFILEHEADER2: type, file size, hotspot x and y, offset of the bits.
  out.push_back('B');
  out.push_back('M');
  put32(out, bits_offset + image_size);
  put16(out, 0);
  put16(out, 0);
  put32(out, bits_offset);

  // BITMAPINFOHEADER2.
  put32(out, INFO_HEADER_SIZE);
  put32(out, static_cast<uint32_t>(picture.width));
  put32(out, static_cast<uint32_t>(picture.height));
  put16(out, 1);  // planes
  put16(out, 8);  // bits per pixel
  put32(out, 0);  // uncompressed
  put32(out, image_size);
  put32(out, 0);    // resolution x
  put32(out, 0);    // resolution y
  put32(out, 256);  // colours used
  put32(out, 256);  // colours important
  put16(out, 0);    // units
  put16(out, 0);    // reserved
  put16(out, 0);    // recording: bottom-up
  put16(out, 0);    // rendering
  put32(out, 0);    // size 1
  put32(out, 0);    // size 2
  put32(out, 0);    // colour encoding: RGB
  put32(out, 0);    // identifier

  for (uint32_t rgb : picture.palette) {
    out.push_back(static_cast<uint8_t>(rgb));        // blue
    out.push_back(static_cast<uint8_t>(rgb >> 8));   // green
    out.push_back(static_cast<uint8_t>(rgb >> 16));  // red
    out.push_back(0);
  }

  for (int y = picture.height - 1; y >= 0; --y) {
    const uint8_t* row = &picture.pixels[static_cast<size_t>(y) * picture.width];
    out.insert(out.end(), row, row + picture.width);
    for (uint32_t pad = static_cast<uint32_t>(picture.width); pad < row_bytes; ++pad) out.push_back(0);
  }
  return out;
}
