/*
 * Shows one extracted text file in a maximised, resizable window holding a read-only,
 * word-wrapping MLE, run on a thread with its own anchor block and message queue. viewer_thread
 * builds the window with show_text_file and deletes the file once it is imported. It then runs the
 * message loop until the window closes, destroys the frame, clears the shared handles and notifies
 * page_window. The client procedure keeps the MLE covering the client on each resize.
 */
#include "text_viewer.h"

#include <cstring>
#include <string>

#include "message_box.h"
#include "single_file.h"
#include "state.h"
#include "text_import.h"

namespace {
// Shared by viewer_thread and the client procedure; zero while no viewer exists.
HWND viewer_frame = 0;
HWND viewer_mle = 0;
// Size-border widths, read once at WM_CREATE and used as the MLE's offset inside the frame.
LONG size_border_cx = 0;
LONG size_border_cy = 0;

MRESULT viewer_client_proc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  switch (message) {
    case WM_CREATE:
      size_border_cx = WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER);
      size_border_cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSIZEBORDER);
      return 0;
    case WM_SIZE: {
      RECTL client;
      // Skips sizing messages that arrive before the MLE exists. The client rectangle's origin is
      // zero, so its width and height give the MLE's size.
      if (viewer_mle && WinQueryWindowRect(window, &client))
        WinSetWindowPos(viewer_mle, 0, size_border_cx, size_border_cy, client.xRight - client.xLeft,
                        client.yTop - client.yBottom, SWP_MOVE | SWP_SIZE);
      break;
    }
    default:
      break;
  }
  return WinDefWindowProc(window, message, mp1, mp2);
}

// PP_FONTNAMESIZE "9.Warpsans": total length, id, value length, value.
struct FontParameter {
  ULONG cb;
  ULONG id;
  ULONG value_size;
  char value[sizeof VIEWER_FONT];
};
}  // namespace

void show_text_file(const char* file_name, HAB anchor) {
  WinRegisterClass(anchor, VIEWER_CLASS, viewer_client_proc, CS_SIZEREDRAW, 32);
  ULONG frame_flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON |
                      FCF_SHELLPOSITION | FCF_TASKLIST;
  HWND client = 0;
  const HWND frame = viewer_frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE | WS_MAXIMIZED, &frame_flags, VIEWER_CLASS,
                                        file_name, 0, NULLHANDLE, 0, &client);
  FontParameter font = {};
  // cb counts the bytes after itself; the value size includes the literal's terminating zero.
  font.cb = sizeof font - sizeof font.cb;
  font.id = PP_FONTNAMESIZE;
  font.value_size = sizeof VIEWER_FONT;
  std::memcpy(font.value, VIEWER_FONT, sizeof VIEWER_FONT);
  // Parent and owner are the frame, which is why WM_SIZE offsets it by the size-border widths.
  viewer_mle = WinCreateWindow(frame, WC_MLE, "",
                               WS_VISIBLE | MLS_WORDWRAP | MLS_BORDER | MLS_VSCROLL | MLS_READONLY, 0, 0, 100, 100,
                               frame, HWND_TOP, VIEWER_MLE_ID, nullptr, &font);
  WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_MAXIMIZE | SWP_ZORDER);
  WinSetWindowPos(viewer_mle, HWND_TOP, 0, 0, 0, 0, SWP_SHOW);
  // Without an MLE the file is not read here; viewer_thread still deletes it and runs the loop.
  if (!viewer_mle) {
    show_message_box(MLE_ERROR_MESSAGE, static_cast<unsigned long>(WinGetLastError(anchor)));
    return;
  }
  // The client was sized before the MLE existed: cover it now.
  WinSendMsg(client, WM_SIZE, MPVOID, MPVOID);

  // Without the private folder nothing was extracted: the window stays empty.
  if (!*single_file_folder()) return;
  // For example, the folder C:\KXW01234.TMP and readme.txt give C:\KXW01234.TMP\readme.txt.
  const std::string path = std::string(single_file_folder()) + "\\" + file_name;
  FILE* file = os2_fopen(path.c_str(), "rb");
  if (!file) return;
  import_text(viewer_mle, file);
  std::fclose(file);
}

void viewer_thread(void* argument) {
  const char* file_name = static_cast<const char*>(argument);
  const HAB anchor = WinInitialize(0);
  const HMQ queue = WinCreateMsgQueue(anchor, 0);

  show_text_file(file_name, anchor);
  // The text now lives in the MLE, so the file and private folder go while the window is still
  // open.
  remove_single_file(file_name);

  QMSG message;
  while (WinGetMsg(anchor, &message, 0, 0, 0)) WinDispatchMsg(anchor, &message);
  // Closing only ended the loop; the window goes with the thread.
  if (viewer_frame) WinDestroyWindow(viewer_frame);
  // Cleared so that a later viewer's early WM_SIZE finds no stale MLE.
  viewer_frame = 0;
  viewer_mle = 0;

  // WinSendMsg waits until page_window has handled the message, so this happens before the
  // thread's queue is destroyed.
  WinSendMsg(page_window, WM_VIEWER_CLOSED, MPVOID, MPVOID);
  WinDestroyMsgQueue(queue);
  WinTerminate(anchor);
}
