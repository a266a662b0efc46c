// The removal in a window: product list, confirmation, progress, final box.
#include <cstdio>

#include "kxremove.h"
#include "os2.h"
#include "remove_dialogs.h"
#include "state.h"

namespace {

// The title shared by every message box of the removal.
const char TITLE[] = "Remove a product";

// Sent by the removal thread to the progress window.
#define WM_REMOVE_STEP 0x1000
// Both messages are sent with WinSendMsg, so the removal thread waits until the window has handled
// each one.
#define WM_REMOVE_DONE 0x1001

// products points into the summaries held by remove_in_window, which must outlive the dialog;
// chosen is a listbox index and stays -1 until Remove is pressed with an item selected.
struct ListContext {
  std::vector<const ProductSummary*> products;
  int chosen = -1;
};

// Shared by the progress dialog and the removal thread. The thread writes step, done and total,
// then sends WM_REMOVE_STEP, and the blocking send keeps the window's reads apart from the next
// write. result starts at 1, so a thread that never ran counts as a failure.
struct ProgressContext {
  const RemovalPlan* plan = nullptr;
  const std::vector<InstallerMember>* members = nullptr;
  HWND window = NULLHANDLE;
  std::string step;  // read by the window while the thread waits in its send
  int done = 0, total = 0;
  RemovalReport report;
  int result = 1;
  bool finished = false;
};

std::string product_line(const ProductSummary& p) {
  return p.product + " " + p.version + " (" + product_state_text(p.state) +
         (p.destination.empty() ? "" : ", " + p.destination) + ")";
}

// The dialog being shown; one at a time, on the main thread.
ListContext* list_context = nullptr;
// Dialog procedures receive only the message arguments, so each context is published here before
// its WinDlgBox call.
ProgressContext* progress_context = nullptr;

// Takes its data from list_context and not from the WM_INITDLG parameter.
MRESULT list_proc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  ListContext* context = list_context;
  switch (msg) {
    case WM_INITDLG: {
      for (const ProductSummary* p : context->products) {
        const std::string line = product_line(*p);
        WinSendDlgItemMsg(dialog, ID_PRODUCT_LIST, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(line.c_str()));
      }
      // The first item is preselected, so Remove works without a click; items were appended with
      // LIT_END, so listbox index 0 is products[0].
      WinSendDlgItemMsg(dialog, ID_PRODUCT_LIST, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
      WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, ID_PRODUCT_LIST));
      // Returning TRUE tells PM that focus was already set, so it does not move focus to the first
      // tab stop.
      return MRFROMLONG(TRUE);  // focus set here
    }
    case WM_COMMAND:
      if (SHORT1FROMMP(mp1) == ID_REMOVE_BUTTON) {
        const LONG selected = static_cast<LONG>(LONGFROMMR(
            WinSendDlgItemMsg(dialog, ID_PRODUCT_LIST, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID)));
        // With no selection the dialog stays open.
        if (selected < 0) return 0;
        context->chosen = static_cast<int>(selected);
        WinDismissDlg(dialog, ID_REMOVE_BUTTON);
        return 0;
      }
      break;
  }
  return WinDefDlgProc(dialog, msg, mp1, mp2);
}

// Runs on the removal thread as run_removal's progress callback; data is the ProgressContext
// passed along with it.
void step_to_window(void* data, const std::string& step, int done, int total) {
  auto* context = static_cast<ProgressContext*>(data);
  context->step = step;
  context->done = done;
  context->total = total;
  WinSendMsg(context->window, WM_REMOVE_STEP, MPVOID, MPVOID);
}

void removal_thread(void* data) {
  auto* context = static_cast<ProgressContext*>(data);
  context->result =
      run_removal(*context->plan, install_log_path, context->members, step_to_window, context, context->report);
  // Sent only after result and report are final, so the dialog closes on finished values.
  WinSendMsg(context->window, WM_REMOVE_DONE, MPVOID, MPVOID);
}

MRESULT progress_proc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  ProgressContext* context = progress_context;
  switch (msg) {
    case WM_INITDLG:
      context->window = dialog;
      WinSetWindowText(WinWindowFromID(dialog, FID_TITLEBAR),
                       ("Removing " + context->plan->product + " " + context->plan->version).c_str());
      // Starts the removal on its own thread with a 64 KiB stack. If the thread cannot start, a
      // failure note is added and the dialog is dismissed, while result keeps its failing 1.
      if (_beginthread(removal_thread, nullptr, 65536, context) == -1) {
        context->report.failures.push_back({"kxremove", "the removal could not be started; nothing was changed"});
        context->finished = true;
        WinDismissDlg(dialog, DID_CANCEL);
      }
      return 0;
    case WM_REMOVE_STEP: {
      WinSetDlgItemText(dialog, ID_STEP_TEXT, context->step.c_str());
      const LONG range = SHORT2FROMMR(WinSendDlgItemMsg(dialog, ID_REMOVE_SLIDER, SLM_QUERYSLIDERINFO,
                                                        MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), MPVOID));
      // The arm runs from 0 to range - 1. With a range of 100 and 3 of 12 steps done, (99 * 3) /
      // 12 gives 24 in integer division; a total of 0 keeps the arm at 0.
      const LONG position = context->total > 0 ? (range - 1) * context->done / context->total : 0;
      WinSendDlgItemMsg(dialog, ID_REMOVE_SLIDER, SLM_SETSLIDERINFO,
                        MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), MPFROMLONG(position));
      return 0;
    }
    case WM_REMOVE_DONE:
      context->finished = true;
      WinDismissDlg(dialog, DID_OK);
      return 0;
    // Cancel and closing are swallowed, so the dialog ends only through WM_REMOVE_DONE or a failed
    // start.
    case WM_COMMAND:
    case WM_CLOSE:
      // The removal runs to its end: stopping half way would leave the
      // product half there.
      return 0;
  }
  return WinDefDlgProc(dialog, msg, mp1, mp2);
}

// Shows the text in a box and also prints it to stdout, then returns the not-done status for the
// caller to pass on.
int not_done(const std::string& text) {
  WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text.c_str(), TITLE, 0, MB_OK | MB_INFORMATION | MB_MOVEABLE);
  std::printf("%s\n", text.c_str());
  return KXREMOVE_NOT_DONE;
}

int remove_in_window(const std::vector<LogSection>& log, const std::string& product,
                     const std::vector<InstallerMember>* members) {
  // products must outlive list, whose entries point into it.
  const std::vector<ProductSummary> products = summarize_products(log);
  std::string name = product;
  if (name.empty()) {
    ListContext list;
    // Products already removed are not offered.
    for (const ProductSummary& p : products)
      if (p.state != PRODUCT_REMOVED) list.products.push_back(&p);
    if (list.products.empty())
      return not_done(std::string("No installed product is recorded in ") + install_log_path + ".");
    list_context = &list;
    // Any dismissal other than Remove, such as Cancel or closing the window, ends with nothing
    // removed.
    if (WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, list_proc, NULLHANDLE, ID_REMOVE_LIST_DIALOG, &list) !=
            ID_REMOVE_BUTTON ||
        list.chosen < 0)
      return not_done("Nothing was removed.");
    // Only the product name goes on; build_removal_plan looks the product up again by that name.
    name = list.products[static_cast<size_t>(list.chosen)]->product;
  }
  RemovalPlan plan;
  if (!build_removal_plan(log, name, plan))
    return not_done("The install log " + std::string(install_log_path) + " records no product \"" + name +
                    "\". Nothing was changed.");
  // A product that is already removed counts as done, not as a failure.
  if (plan.state == PRODUCT_REMOVED) {
    const std::string text = plan.product + " is removed already; there is nothing to do.";
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text.c_str(), TITLE, 0, MB_OK | MB_INFORMATION | MB_MOVEABLE);
    return KXREMOVE_DONE;
  }
  const std::string question =
      "Remove " + plan.product + " " + plan.version + (plan.destination.empty() ? "" : " from " + plan.destination) +
      "?\n\n" + plan_counts(plan) +
      " will be removed (a folder only when it is left empty). Files and folders that the installation did not "
      "create stay where they are.";
  if (WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, question.c_str(), TITLE, 0, MB_YESNO | MB_QUERY | MB_MOVEABLE) !=
      MBID_YES)
    return not_done("Nothing was removed.");

  ProgressContext progress;
  progress.plan = &plan;
  progress.members = members;
  progress_context = &progress;
  // Returns once WM_REMOVE_DONE arrives or the thread fails to start; the outcome is read from
  // progress and not from the return value.
  WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, progress_proc, NULLHANDLE, ID_REMOVE_PROGRESS_DIALOG, &progress);
  const std::string summary = removal_summary(plan, progress.report);
  std::printf("%s", summary.c_str());
  WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, summary.c_str(), TITLE, 0,
                MB_OK | (progress.result == 0 ? MB_INFORMATION : MB_WARNING) | MB_MOVEABLE);
  return progress.result == 0 ? KXREMOVE_DONE : KXREMOVE_NOT_DONE;
}

}  // namespace

// The PM anchor and message queue span the whole run, since every dialog and message box in it
// needs them.
int run_remove_window(const std::vector<LogSection>& log, const std::string& product,
                      const std::vector<InstallerMember>* members) {
  HAB anchor = WinInitialize(0);
  HMQ queue = WinCreateMsgQueue(anchor, 0);
  const int result = remove_in_window(log, product, members);
  WinDestroyMsgQueue(queue);
  WinTerminate(anchor);
  return result;
}
