/*
 * Starts the product's setup command file through CMD.EXE in an invisible background child session
 * and restarts the machine through a device. run_setup_script creates a named queue first, names
 * it as the session's termination queue, then blocks on it until the child's end notice arrives.
 * reboot_system opens the device and sends it one IOCtl request.
 */
#include "post_install.h"

#include <cstring>

#include "message_box.h"
#include "os2.h"

namespace {
const char SETUP_QUEUE_NAME[] = "\\QUEUES\\CHILD.QUE";
const char COMMAND_PROCESSOR[] = "CMD.EXE";
const char REBOOT_DEVICE[] = "\\DEV\\DOS$";
constexpr ULONG DOS_REBOOT_CATEGORY = 0xD5;
constexpr ULONG DOS_REBOOT_FUNCTION = 0xAB;
}  // namespace

int run_setup_script(const char* arguments) {
  // STARTDATA takes non-const pointers, so the title, program and queue name are copied into
  // writable local arrays.
  char title[] = "";
  char program[sizeof COMMAND_PROCESSOR];
  char queue_name[sizeof SETUP_QUEUE_NAME];
  std::memcpy(program, COMMAND_PROCESSOR, sizeof program);
  std::memcpy(queue_name, SETUP_QUEUE_NAME, sizeof queue_name);
  // Passed as ObjectBuffer, so DosStartSession can write the name of a failing module here.
  unsigned char failing_module[256] = {};

  STARTDATA start = {};
  start.Length = 60;
  start.Related = SSF_RELATED_CHILD;
  start.FgBg = SSF_FGBG_BACK;
  start.TraceOpt = SSF_TRACEOPT_NONE;
  start.PgmTitle = title;
  start.PgmName = program;
  start.PgmInputs = reinterpret_cast<PBYTE>(const_cast<char*>(arguments));
  start.TermQ = reinterpret_cast<PBYTE>(queue_name);
  start.Environment = nullptr;
  start.InheritOpt = SSF_INHERTOPT_SHELL;
  start.SessionType = SSF_TYPE_WINDOWABLEVIO;
  start.IconFile = nullptr;
  start.PgmHandle = 0;
  start.PgmControl = SSF_CONTROL_INVISIBLE;
  start.ObjectBuffer = reinterpret_cast<PSZ>(failing_module);
  start.ObjectBuffLen = sizeof failing_module;

  HQUEUE queue = 0;
  // The queue must exist before the session starts, and its name must match TermQ, or the end
  // notice has nowhere to go.
  APIRET rc = DosCreateQueue(&queue, QUE_FIFO | QUE_CONVERT_ADDRESS, queue_name);
  if (rc == 0) {
    ULONG session = 0;
    PID process = 0;
    rc = DosStartSession(&start, &session, &process);
    if (rc == 0) {
      REQUESTDATA request = {};
      ULONG length = 0;
      PVOID notice = nullptr;
      BYTE priority = 0;
      // DCWW_WAIT blocks until the child's end notice is posted; the notice's memory is freed only
      // after a successful read.
      rc = DosReadQueue(queue, &request, &length, &notice, 0, DCWW_WAIT, &priority, 0);
      if (rc == 0) DosFreeMem(notice);
    }
    // The queue is closed whether the start or read failed; its own error is reported only when
    // every earlier step succeeded.
    APIRET close_rc = DosCloseQueue(queue);
    if (rc == 0) rc = close_rc;
  }
  if (rc == 0) return 0;
  show_message_box(
      "Error %d while attempting to run SETUP.CMD! Please run \"setup qrx\" from the disk directory manually.",
      static_cast<int>(rc));
  return 1;
}

void reboot_system() {
  HFILE device = 0;
  ULONG action = 0;
  if (DosOpen(REBOOT_DEVICE, &device, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
              OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, nullptr) != 0)
    return;
  // The IOCtl's result is not checked; if it returns, the device is closed and the function
  // returns.
  DosDevIOCtl(device, DOS_REBOOT_CATEGORY, DOS_REBOOT_FUNCTION, nullptr, 0, nullptr, nullptr, 0, nullptr);
  DosClose(device);
}
