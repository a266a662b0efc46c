// The installer's two message boxes, shown with WinMessageBox. The text is
// formatted whole, whatever its length.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "message_box.h"
#include "os2.h"
#include "state.h"

namespace {
// Error icon, system modal, movable.
constexpr ULONG ERROR_BOX_STYLE = MB_OK | MB_ERROR | MB_SYSTEMMODAL | MB_MOVEABLE;  // 0x5040
// Information icon, application modal, movable.
constexpr ULONG MESSAGE_BOX_STYLE = MB_OK | MB_INFORMATION | MB_MOVEABLE;  // 0x4030
static_assert(ERROR_BOX_STYLE == 0x5040 && MESSAGE_BOX_STYLE == 0x4030);

std::string format_text(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length <= 0) return std::string();
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<size_t>(length));
  return text;
}
}  // namespace

void show_error_box(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = format_text(format, args);
  va_end(args);
  // Set before the box shows, so a worker that tests them afterwards sees
  // the failure.
  failure_kind = FAILURE_ERROR;
  install_state = INSTALL_ABORTED;
  WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text.c_str(), window_title, 0, ERROR_BOX_STYLE);
}

void show_message_box(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = format_text(format, args);
  va_end(args);
  WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text.c_str(), window_title, 0, MESSAGE_BOX_STYLE);
}
