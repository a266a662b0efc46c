// Fuzzing the OS/2 bitmap decoder over arbitrary files: it either refuses
// the file or gives a picture whose pixel count matches its sides; it never
// reads outside the file (the sanitizers watch that).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "pm_resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input's size, so a read past its end is caught.
  std::vector<uint8_t> copy(data, data + size);
  PmImage image;
  if (!pm_decode_bitmap(copy.data(), copy.size(), &image)) return 0;
  if (image.width <= 0 || image.height <= 0) std::abort();
  if (image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) std::abort();
  for (uint32_t pixel : image.pixels)
    if (pixel > 0xFFFFFF) std::abort();
  return 0;
}
