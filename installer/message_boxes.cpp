#include "message_boxes.h"

#include "message_box.h"
#include "os2.h"
#include "state.h"

namespace {
// Error icon, system modal, movable.
constexpr ULONG ERROR_BOX_STYLE = MB_OK | MB_ERROR | MB_SYSTEMMODAL | MB_MOVEABLE;  // 0x5040
// Information icon, application modal, movable.
constexpr ULONG MESSAGE_BOX_STYLE = MB_OK | MB_INFORMATION | MB_MOVEABLE;  // 0x4030
static_assert(ERROR_BOX_STYLE == 0x5040 && MESSAGE_BOX_STYLE == 0x4030);
}  // namespace

void pm_message_box_display(int kind, const char* text) {
  WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text, window_title, 0,
                kind == MESSAGE_BOX_ERROR ? ERROR_BOX_STYLE : MESSAGE_BOX_STYLE);
}
