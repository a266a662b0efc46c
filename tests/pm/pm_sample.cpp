// A small program on the PM layer for the end-to-end tests: the test dialog
// with a question box, a worker thread that sends to the dialog, and a text
// viewer window. It prints what the person chose.
//   pm_sample            the dialog
//   pm_sample viewer     a standard window titled "readme.txt"
//   pm_sample busy       the dialog, with a thread busy for 3 s beside it
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "os2pm.h"
#include "pm_test_support.h"

namespace {

constexpr ULONG kAsk = 30, kWork = 31, kQuit = 32;
constexpr ULONG WM_WORK = WM_USER + 5;

HWND dialog = 0;
std::atomic<bool> stop{false};
std::atomic<int> sends{0};
std::string entered = "-";
std::string choices;
ULONG answer = 0;

void worker(void*) {
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  // Sends until the dialog asks it to stop, as the install worker does.
  for (int i = 0; i < 1000 && !stop; ++i) {
    WinSendMsg(dialog, WM_WORK, 0, 0);
  }
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
}

// Ends the process from a worker thread while the dialog is shown, as the
// installer's worker does with its exit codes; the output must still arrive.
void quitter(void*) {
  printf("bye from the worker");
  exit(3);
}

MRESULT dlg_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      dialog = hwnd;
      HWND combo = WinWindowFromID(hwnd, kCombo);
      for (const char* s : {"Drive C:", "Drive D:", "Drive E:"})
        WinSendMsg(combo, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(s));
      HWND cnr = WinWindowFromID(hwnd, kCnr);
      auto* r = (PRECORDCORE)WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(0), MPFROMSHORT(2));
      static char alpha[] = "alpha", beta[] = "beta";
      r->pszIcon = r->pszName = r->pszText = alpha;
      r->preccNextRecord->pszIcon = r->preccNextRecord->pszName = r->preccNextRecord->pszText = beta;
      RECORDINSERT ri = {sizeof ri, (PRECORDCORE)CMA_END, nullptr, TRUE, CMA_TOP, 2};
      WinSendMsg(cnr, CM_INSERTRECORD, MPFROMP(r), MPFROMP(&ri));
      const char* licence = "Licence text.\r\nSecond line of the licence.\r\n";
      char buf[64];
      IPT ipt = -1;
      WinSendMsg(WinWindowFromID(hwnd, kMle), MLM_SETIMPORTEXPORT, MPFROMP(buf), MPFROMLONG(sizeof buf));
      strcpy(buf, licence);
      WinSendMsg(WinWindowFromID(hwnd, kMle), MLM_IMPORT, MPFROMP(&ipt), MPFROMLONG(strlen(licence)));
      WinSendDlgItemMsg(hwnd, kSlider, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE),
                        MPFROMLONG(110));
      return 0;
    }
    case WM_CONTROL:
      if (SHORT1FROMMP(mp1) == kCnr && SHORT2FROMMP(mp1) == CN_ENTER) {
        auto* n = (PNOTIFYRECORDENTER)mp2;
        entered = n->pRecord ? n->pRecord->pszName : "(space)";
      }
      return 0;
    case WM_WORK:
      ++sends;
      WinSetDlgItemText(hwnd, kText, ("Working " + std::to_string(sends)).c_str());
      return 0;
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case kAsk:
          answer = WinMessageBox(HWND_DESKTOP, hwnd, "Really?\nSure", "Question", 0,
                                 MB_YESNO | MB_INFORMATION | MB_MOVEABLE);
          return 0;
        case kWork:
          _beginthread(worker, nullptr, 32768, nullptr);
          return 0;
        case kQuit:
          _beginthread(quitter, nullptr, 32768, nullptr);
          return 0;
        case kOk:
        case kCancel: {
          stop = true;
          char entry[64];
          WinQueryDlgItemText(hwnd, kEntry, sizeof entry, entry);
          LONG sel = (SHORT)SHORT1FROMMR(WinSendDlgItemMsg(hwnd, kCombo, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0));
          choices = std::string("entry ") + entry + " check " +
                    std::to_string(LONGFROMMR(WinSendDlgItemMsg(hwnd, kCheck, BM_QUERYCHECK, 0, 0))) + " radioB " +
                    std::to_string(LONGFROMMR(WinSendDlgItemMsg(hwnd, kRadioB, BM_QUERYCHECK, 0, 0))) + " combo " +
                    std::to_string(sel);
          WinDismissDlg(hwnd, SHORT1FROMMP(mp1));
          return 0;
        }
      }
      return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// A thread that works without PM for a while, as a starting worker does.
void busy_thread(void*) { usleep(3000000); }

MRESULT view_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return WinDefWindowProc(hwnd, msg, mp1, mp2); }

// The sample adds an Ask and a Work button to the test template.
const CTLDEF extra_controls[] = {
    {WC_BUTTON, kAsk, BS_PUSHBUTTON | WS_VISIBLE, 140, 5, 40, 12, "Ask", nullptr, nullptr},
    {WC_BUTTON, kWork, BS_PUSHBUTTON | WS_VISIBLE, 185, 5, 40, 12, "Work", nullptr, nullptr},
    {WC_BUTTON, kQuit, BS_PUSHBUTTON | WS_VISIBLE, 230, 5, 40, 12, "Quit", nullptr, nullptr},
};

}  // namespace

int main(int argc, char** argv) {
  register_test_dialog();
  // Template 100 again, with the sample's own buttons added.
  const DLGDEF* base = PmQueryDialog(kTestDialog);
  static std::vector<CTLDEF> all(base->aCtl, base->aCtl + base->cCtl);
  all.insert(all.end(), std::begin(extra_controls), std::end(extra_controls));
  static DLGDEF sample = *base;
  sample.aCtl = all.data();
  sample.cCtl = (ULONG)all.size();
  PmRegisterDialog(&sample);

  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  if (argc > 1 && !strcmp(argv[1], "busy")) _beginthread(busy_thread, nullptr, 32768, nullptr);
  if (argc > 1 && !strcmp(argv[1], "viewer")) {
    WinRegisterClass(hab, "VIEW", view_proc, CS_SIZEREDRAW, 32);
    ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON | FCF_SHELLPOSITION |
                FCF_TASKLIST;
    HWND client;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE | WS_MAXIMIZED, &fcf, "VIEW", "readme.txt", 0, 0, 0,
                                    &client);
    QMSG q;
    while (WinGetMsg(hab, &q, 0, 0, 0)) WinDispatchMsg(hab, &q);
    WinDestroyWindow(frame);
    printf("viewer closed\n");
  } else {
    ULONG result = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, dlg_proc, 0, kTestDialog, nullptr);
    printf("result %lu answer %lu entered %s sends %d %s\n", (unsigned long)result, (unsigned long)answer,
           entered.c_str(), sends.load(), choices.c_str());
  }
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  return 0;
}
