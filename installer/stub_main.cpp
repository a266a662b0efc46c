// The installer stub: the program image kxpack puts in front of a payload.
#include "installer_entry.h"

#ifdef KX_WITH_WIZARD
#include "wizard.h"
#else
namespace {
// Without the wizard's pages the stub can only check its start-up and end.
MRESULT wizard_dialog_proc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  if (message == WM_INITDLG) {
    WinDismissDlg(window, 1);
    return MRFROMLONG(0);
  }
  return WinDefDlgProc(window, message, mp1, mp2);
}
}  // namespace
#endif

int main(int argc, char** argv) { return installer_entry(argc, argv, wizard_dialog_proc); }
