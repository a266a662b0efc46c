#include "refusal_box.h"

#include <unistd.h>

#include <cstdlib>

#include "os2.h"

void show_refusal_box(const char* text) {
  const char* display = getenv("DISPLAY");
  if (display == nullptr || display[0] == '\0' || isatty(STDERR_FILENO)) return;
  // Always the real window: a response file belongs to the installer's runs.
  setenv("OS2_PM", "fltk", 1);
  unsetenv("OS2_PM_SCRIPT");
  HAB anchor = WinInitialize(0);
  HMQ queue = WinCreateMsgQueue(anchor, 0);
  WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text, "Workplace Shell", 0, MB_OK | MB_ERROR | MB_MOVEABLE);
  WinDestroyMsgQueue(queue);
  WinTerminate(anchor);
}
