/*
 * Draws the wizard's pictures pixel by pixel into an IndexedPicture, then encodes each one as an
 * OS/2 bitmap. All pictures share one palette: a 192-entry sky ramp followed by named colours, so
 * each pixel is either a ramp index or a colour index. box and frame clip to the picture, so
 * shapes may run past its edges.
 */
#include "artwork.h"

#include <algorithm>
#include <cmath>

#include "bitmap_file.h"

namespace {
// Palette: a sky ramp in 0..191, then a few fixed colours.
constexpr int RAMP_SIZE = 192;
enum : uint8_t {
  WHITE = 192,
  BLACK,
  LIGHT_GREY,
  DARK_GREY,
  FOLDER_YELLOW,
  FOLDER_BROWN,
  SCREEN_BLUE,
  GLOW_CYAN,
  TRANSPARENT,
  SCREEN_DARK,
  LED_GREEN,
};

// Blends each 8-bit channel linearly and rounds the result: t 0 gives a, and t 1 gives b.
uint32_t mix(uint32_t a, uint32_t b, double t) {
  auto channel = [&](int shift) {
    const double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    return static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
  };
  return channel(16) | channel(8) | channel(0);
}

void fill_palette(IndexedPicture& picture) {
  // Night blue at the top through a clear blue to a pale dawn at the bottom.
  const uint32_t stops[] = {0x081A3C, 0x1D4F9A, 0x2BA3B8, 0xF2E2B4};
  // Index i maps to t = i / 191 * 3 over three segments between four stops. For example, i = 96
  // gives t near 1.51, half-way from the second stop to the third. i = 191 gives t = 3.0, which is
  // held in the last segment at fraction 1, the last stop.
  for (int i = 0; i < RAMP_SIZE; ++i) {
    const double t = static_cast<double>(i) / (RAMP_SIZE - 1) * 3.0;
    const int segment = t >= 3.0 ? 2 : static_cast<int>(t);
    picture.palette[i] = mix(stops[segment], stops[segment + 1], t - segment);
  }
  picture.palette[WHITE] = 0xFFFFFF;
  picture.palette[BLACK] = 0x000000;
  picture.palette[LIGHT_GREY] = 0xCCCCCC;
  picture.palette[DARK_GREY] = 0x808080;
  picture.palette[FOLDER_YELLOW] = 0xF0C850;
  picture.palette[FOLDER_BROWN] = 0xA87820;
  picture.palette[SCREEN_BLUE] = 0x2850B0;
  picture.palette[GLOW_CYAN] = 0x70E8F8;
  picture.palette[TRANSPARENT] = 0xFF00FF;
  picture.palette[SCREEN_DARK] = 0x1C3C88;
  picture.palette[LED_GREEN] = 0x30E040;
}

IndexedPicture blank(int width, int height, uint8_t colour) {
  IndexedPicture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.assign(static_cast<size_t>(width) * height, colour);
  fill_palette(picture);
  return picture;
}

// Filled rectangle, corners inclusive, clipped to the picture.
void box(IndexedPicture& p, int x0, int y0, int x1, int y1, uint8_t colour) {
  // Corners given in the wrong order, with x0 past x1, draw nothing.
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (x >= 0 && y >= 0 && x < p.width && y < p.height) p.at(x, y) = colour;
}

void frame(IndexedPicture& p, int x0, int y0, int x1, int y1, uint8_t colour) {
  box(p, x0, y0, x1, y0, colour);
  box(p, x0, y1, x1, y1, colour);
  box(p, x0, y0, x0, y1, colour);
  box(p, x1, y0, x1, y1, colour);
}
}  // namespace

std::vector<uint8_t> draw_side_picture(int variant, int width, int height) {
  IndexedPicture p = blank(width, height, 0);

  // Sky with soft diagonal bands.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Row 0 gets shade 12 and the last row 164. With the band's +6, every index stays below 192,
      // inside the ramp. A one-row picture divides by 1. The bands follow 2x + y in steps of 36,
      // so they slope.
      int shade = 12 + (RAMP_SIZE - 40) * y / (height > 1 ? height - 1 : 1);
      if (((x * 2 + y) / 36) % 2) shade += 6;
      p.at(x, y) = static_cast<uint8_t>(shade);
    }

  // Rings of light rising a little higher on each page.
  // Only the square around the outermost ring can change (the pictures are
  // drawn at start-up, before the first page).
  const double cx = width * 0.68, cy = height * 0.42 - variant * height * 0.025;
  // The outer ring has a radius of 0.36 of the width. Only the box around it is scanned, widened
  // by the ring's half-thickness and clamped to the picture.
  const double reach = width * 0.12 * 3 + 0.9;
  const int left_x = std::max(0, static_cast<int>(std::floor(cx - reach)));
  const int right_x = std::min(width - 1, static_cast<int>(std::ceil(cx + reach)));
  const int top_y = std::max(0, static_cast<int>(std::floor(cy - reach)));
  const int bottom_y = std::min(height - 1, static_cast<int>(std::ceil(cy + reach)));
  for (int y = top_y; y <= bottom_y; ++y)
    for (int x = left_x; x <= right_x; ++x) {
      const double dx = x - cx, dy = y - cy;
      const double d = std::sqrt(dx * dx + dy * dy);  // the same as hypot here, without its cost
      if (d < width * 0.09) p.at(x, y) = WHITE;
      // Rings are painted after the disc and win wherever both apply.
      for (int k = 1; k <= 3; ++k)
        if (std::fabs(d - width * 0.12 * k) < 0.9) p.at(x, y) = GLOW_CYAN;
    }

  // A monitor whose screen fills as the wizard advances.
  const int left = width * 14 / 100, right = width * 86 / 100;
  const int top = height * 65 / 100, bottom = height * 86 / 100;
  box(p, left, top, right, bottom, LIGHT_GREY);
  frame(p, left, top, right, bottom, BLACK);
  box(p, left + 5, top + 5, right - 5, bottom - 9, SCREEN_BLUE);
  for (int y = top + 5; y <= bottom - 9; y += 3) box(p, left + 5, y, right - 5, y, SCREEN_DARK);
  const int bar_left = left + 9, bar_right = right - 9;
  // The bar lights (variant + 1) eighths of its length. At width 100 the bar spans 23 to 77:
  // variant 0 lights up to 29, and variant 7 lights the whole bar.
  const int lit = bar_left + (bar_right - bar_left) * (variant + 1) / 8;
  frame(p, bar_left - 1, bottom - 18, bar_right + 1, bottom - 13, WHITE);
  box(p, bar_left, bottom - 17, lit, bottom - 14, GLOW_CYAN);
  box(p, right - 12, bottom - 5, right - 8, bottom - 4, LED_GREEN);
  // The stand and base reach 15 rows below the screen, which ends at 86% of the height. Any rows
  // past the picture's bottom are clipped by box.
  box(p, width / 2 - 6, bottom + 1, width / 2 + 6, bottom + 10, DARK_GREY);
  box(p, width / 2 - 20, bottom + 11, width / 2 + 20, bottom + 15, DARK_GREY);
  frame(p, width / 2 - 20, bottom + 11, width / 2 + 20, bottom + 15, BLACK);
  return encode_os2_bitmap(p);
}

std::vector<uint8_t> draw_pointer(PointerPicture picture) {
  // Every shape starts at x 2 or more. The left column therefore keeps the transparent colour, and
  // with it the bottom-left pixel the header names.
  IndexedPicture p = blank(32, 32, TRANSPARENT);
  switch (picture) {
    case PointerPicture::WindowIcon:
      box(p, 3, 3, 28, 22, LIGHT_GREY);
      frame(p, 3, 3, 28, 22, BLACK);
      box(p, 6, 6, 25, 19, SCREEN_BLUE);
      for (int i = 0; i < 10; ++i) box(p, 8 + i, 17 - i, 9 + i, 17 - i, GLOW_CYAN);
      box(p, 13, 23, 18, 25, DARK_GREY);
      box(p, 9, 26, 22, 28, DARK_GREY);
      frame(p, 9, 26, 22, 28, BLACK);
      break;
    case PointerPicture::Drive:
      box(p, 2, 11, 29, 22, LIGHT_GREY);
      frame(p, 2, 11, 29, 22, BLACK);
      box(p, 4, 19, 27, 20, DARK_GREY);
      box(p, 23, 14, 25, 15, LED_GREEN);
      break;
    case PointerPicture::Folder:
      box(p, 3, 6, 13, 9, FOLDER_BROWN);
      box(p, 3, 9, 28, 26, FOLDER_YELLOW);
      frame(p, 3, 9, 28, 26, FOLDER_BROWN);
      box(p, 4, 12, 27, 12, WHITE);
      break;
  }
  return encode_os2_bitmap(p);
}
