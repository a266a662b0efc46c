// Writing 8-bit pictures as OS/2 2.x bitmap files: BITMAPFILEHEADER2 ("BM"),
// a 64-byte BITMAPINFOHEADER2, 256 RGB2 palette entries and the rows
// bottom-up, each padded to 4 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;             // rows top-down, one palette index each
  std::array<uint32_t, 256> palette = {};  // 0xRRGGBB
  uint8_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

std::vector<uint8_t> encode_os2_bitmap(const IndexedPicture& picture);
