// Lookup of registered resources and decoding of OS/2 2.x bitmap files.
#pragma once

#include <cstdint>
#include <vector>

#include "os2pm.h"

// Finds a registered bitmap or pointer resource.
bool pm_find_resource(ULONG type, ULONG id, const void** data, ULONG* size);

// A decoded picture: rows top-down, 0xRRGGBB per pixel.
struct PmImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// Decodes an OS/2 bitmap file (BITMAPFILEHEADER2 or the older 12-byte info
// header; 1, 4, 8 or 24 bits per pixel, uncompressed). Returns false for
// anything malformed or truncated.
bool pm_decode_bitmap(const void* data, size_t size, PmImage* out);
