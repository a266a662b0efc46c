// The slider: a shaft of a given pixel length with an arm on it.
#include <algorithm>

#include "pm_internal.h"

// The shaft runs over the primary scale's ticks when their spacing is given
// (one pixel per position from the first tick to the last), otherwise over
// the control's width less a margin for the arm on each side.
LONG pm_slider_length(const PmWindow* w) {
  const LONG room = std::max<LONG>(w->cx - 12, 1);
  const bool scale2 = (w->style & SLS_PRIMARYSCALE2) != 0;
  const LONG incs = scale2 ? w->slider.usScale2Increments : w->slider.usScale1Increments;
  const LONG spacing = scale2 ? w->slider.usScale2Spacing : w->slider.usScale1Spacing;
  if (incs > 1 && spacing > 0) return std::min(room, (incs - 1) * spacing + 1);
  return room;
}

MRESULT pm_slider_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CHAR) return pm_control_char(hwnd, mp1, mp2);
  PmLock lk(pm().lock);
  PmWindow* w = pm_find_locked(hwnd);
  if (!w) return 0;
  const USHORT attr = SHORT1FROMMP(mp1);
  switch (msg) {
    case SLM_QUERYSLIDERINFO:
      switch (attr) {
        case SMA_SLIDERARMPOSITION:
          // Arm position (as last set) in the low word, shaft length in the high word.
          return MRFROM2SHORT(w->arm, pm_slider_length(w));
        case SMA_SHAFTDIMENSIONS:
          return MRFROM2SHORT(pm_slider_length(w), std::min<LONG>(w->cy, 12));
        case SMA_SHAFTPOSITION:
          return MRFROM2SHORT(6, 0);
        case SMA_SLIDERARMDIMENSIONS:
          return MRFROM2SHORT(10, std::min<LONG>(w->cy, 16));
        default:
          pm_set_error(PMERR_PARAMETER_OUT_OF_RANGE);
          return 0;
      }
    case SLM_SETSLIDERINFO:
      if (attr != SMA_SLIDERARMPOSITION) return MRFROMLONG(FALSE);
      // Kept as given; drawing keeps the arm on the shaft.
      w->arm = (LONG)(SHORT)SHORT1FROMMP(mp2);
      pm_changed_locked(w);
      return MRFROMLONG(TRUE);
    default:
      return 0;
  }
}
