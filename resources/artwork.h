// The wizard's pictures, drawn in code: side pictures and pointers as files
// in the OS/2 2.x bitmap format (8 bits per pixel, 256-entry palette).
#pragma once

#include <cstdint>
#include <vector>

// Side picture of one page: `variant` 0 to 7 for bitmaps 316 to 323. Each
// shows the same scene, its screen lit a little further on each page.
std::vector<uint8_t> draw_side_picture(int variant, int width, int height);

// 32 x 32 pointers: the window icon (a monitor), a drive, a folder. The
// bottom-left pixel carries the transparent colour.
enum class PointerPicture { WindowIcon, Drive, Folder };
std::vector<uint8_t> draw_pointer(PointerPicture picture);
