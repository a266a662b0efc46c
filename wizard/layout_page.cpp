/*
 * Sizes a wizard page around its side picture, centres it on the screen, and moves its title and
 * body to the picture's right. layout_page takes the picture size from the installer header and
 * the filler control from the page table. The filler then absorbs the vertical gap between the
 * moved title and the highest body control.
 */
#include "layout_page.h"

#include <algorithm>

#include "install_header.h"
#include "page_table.h"
#include "state.h"
#include "wizard_templates.h"

namespace {
// Position of control `id` of the page; false when the page has no such control.
bool query_control(HWND page, ULONG id, SWP* swp) {
  const HWND control = WinWindowFromID(page, id);
  // A missing control leaves swp untouched, so the zero-initialised positions below count as zero.
  return control != 0 && WinQueryWindowPos(control, swp);
}

void place_control(HWND page, ULONG id, LONG x, LONG y, LONG cx, LONG cy) {
  const HWND control = WinWindowFromID(page, id);
  if (control) WinSetWindowPos(control, 0, x, y, cx, cy, SWP_MOVE | SWP_SIZE);
}
}  // namespace

void layout_page_with(HWND page, LONG bw, LONG bh, ULONG filler_id) {
  SWP title = {}, separator = {}, title_bar = {};
  query_control(page, ID_TITLE, &title);
  query_control(page, ID_SEPARATOR, &separator);
  query_control(page, FID_TITLEBAR, &title_bar);

  // Worked example: a title 300 wide beside a picture 150 wide gives a page 490 wide.
  const LONG width = title.cx + bw + 40;
  const LONG height = bh + title_bar.cy + separator.y + 55;
  const LONG screen_cx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
  const LONG screen_cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  WinSetWindowPos(page, 0, (screen_cx - width) / 2, (screen_cy - height) / 2, width, height,
                  SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);

  place_control(page, ID_SEPARATOR, 10, separator.y, width - 20, separator.cy);

  const LONG title_x = bw + 25;
  const LONG title_y = bh + separator.y + 25;
  place_control(page, ID_TITLE, title_x, title_y, title.cx, 20);
  // The old title x minus the new one. Every body control is moved left by this, so the body keeps
  // its place relative to the title.
  const LONG dx = title.x - title_x;

  SWP filler = {};
  const bool has_filler = query_control(page, filler_id, &filler);

  LONG top = title.y;
  for (ULONG id = LAYOUT_FIRST_BODY_ID; id <= LAYOUT_LAST_BODY_ID; ++id) {
    SWP control;
    if (query_control(page, id, &control)) top = std::max(top, control.y);
  }
  // The gap between the moved title and the highest body control (PM y grows upwards). The filler
  // grows by it, and controls above the filler rise by it.
  const LONG delta = top == 0 ? 0 : title_y - top;

  for (ULONG id = LAYOUT_FIRST_BODY_ID; id <= LAYOUT_LAST_BODY_ID; ++id) {
    SWP control;
    if (!query_control(page, id, &control)) continue;
    if (has_filler && id == filler_id)
      place_control(page, id, control.x - dx, control.y, control.cx, control.cy + delta);
    else if (has_filler && control.y > filler.y)
      place_control(page, id, control.x - dx, control.y + delta, control.cx, control.cy);
    else
      place_control(page, id, control.x - dx, control.y, control.cx, control.cy);
  }
}

void layout_page(HWND page) {
  const WizardPage* entry = find_page(page_index);
  layout_page_with(page, install_header.bitmap_width, install_header.bitmap_height, entry ? entry->filler_id : 0);
}
