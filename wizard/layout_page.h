// The layout step at the start of every page: the page is sized around the
// side picture whose size the installer header gives, centred on the screen,
// shown and activated, and its title and body are moved to the picture's
// right.
#pragma once

#include "os2.h"

// Ids of the body controls that move with the title.
#define LAYOUT_FIRST_BODY_ID 355
#define LAYOUT_LAST_BODY_ID 373

// Lays out the page for page_index, with header fields 11 and 12.
void layout_page(HWND page);

// The same with an explicit picture size and filler control (tests).
void layout_page_with(HWND page, LONG bitmap_width, LONG bitmap_height, ULONG filler_id);
