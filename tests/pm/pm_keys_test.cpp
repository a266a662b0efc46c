// The keyboard rules of the default dialog procedure: one table of a focus,
// a key, and what the dialog procedure hears and where the focus ends up.
// Keys go in as a renderer sends them: WM_CHAR to the focus window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pm_internal.h"
#include "pm_test_support.h"

namespace {

// Filled by hearing_proc. It is cleared just before each key, so messages from setting up the case
// are never compared.
std::vector<std::string> g_heard;

// Records WM_COMMAND as "command ID" and WM_CONTROL as "control ID CODE", for example "control 12
// 1", and swallows both. Every other message goes to WinDefDlgProc, so its keyboard rules are what
// the cases test.
MRESULT hearing_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_COMMAND) {
    g_heard.push_back("command " + std::to_string(SHORT1FROMMP(mp1)));
    return 0;
  }
  if (msg == WM_CONTROL) {
    g_heard.push_back("control " + std::to_string(SHORT1FROMMP(mp1)) + " " + std::to_string(SHORT2FROMMP(mp1)));
    return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

struct KeyCase {
  const char* what;
  ULONG focus;       // control given the focus first (0: none)
  ULONG checked;     // radio button checked first (0: none)
  ULONG disabled;    // control disabled first (0: none)
  USHORT vkey;
  // KC_ bits handed to pm_char_params together with vkey, for example KC_SHIFT for back-tab or
  // KC_KEYUP for a release.
  USHORT flags;
  const char* heard;  // what the dialog procedure heard, "; " between
  ULONG focus_after;  // 0: the dialog itself
  // 0 skips the radio check. Otherwise it is the one radio button, out of all four in both groups,
  // expected to be checked.
  ULONG checked_after;
};

// The test dialog's tab stops in order: OK (default), Cancel, Agree, the
// radio group A B, the radio group C D. "Off" is disabled; the entry field,
// combobox and container are no tab stops.
const KeyCase kCases[] = {
    {"Enter without focus pushes the default button", 0, 0, 0, VK_NEWLINE, 0, "command 1", 0, 0},
    {"Enter on the keypad too", 0, 0, 0, VK_ENTER, 0, "command 1", 0, 0},
    {"Enter pushes the focused push button, not the default", kCancel, 0, 0, VK_NEWLINE, 0, "command 2", kCancel, 0},
    {"Enter on a check box pushes the default button", kCheck, 0, 0, VK_NEWLINE, 0, "command 1", kCheck, 0},
    {"Enter on a radio button pushes the default button", kRadioB, kRadioB, 0, VK_NEWLINE, 0, "command 1", kRadioB,
     kRadioB},
    {"Enter with the default button disabled does nothing", kCheck, 0, kOk, VK_NEWLINE, 0, "", kCheck, 0},
    {"Space pushes the focused push button", kCancel, 0, 0, VK_SPACE, 0, "command 2", kCancel, 0},
    {"Space toggles the focused check box", kCheck, 0, 0, VK_SPACE, 0, "control 12 1", kCheck, 0},
    {"Space without focus does nothing", 0, 0, 0, VK_SPACE, 0, "", 0, 0},
    {"Escape is Cancel", kCheck, 0, 0, VK_ESC, 0, "command 2", kCheck, 0},
    {"Down checks the next radio button", kRadioA, kRadioA, 0, VK_DOWN, 0, "control 14 1", kRadioB, kRadioB},
    {"Right too", kRadioA, kRadioA, 0, VK_RIGHT, 0, "control 14 1", kRadioB, kRadioB},
    {"Down wraps within the group", kRadioB, kRadioB, 0, VK_DOWN, 0, "control 13 1", kRadioA, kRadioA},
    {"Up wraps backwards", kRadioA, kRadioA, 0, VK_UP, 0, "control 14 1", kRadioB, kRadioB},
    {"Left moves back within the second group", kRadioD, kRadioD, 0, VK_LEFT, 0, "control 15 1", kRadioC, kRadioC},
    {"Arrows on a push button do nothing", kOk, 0, 0, VK_DOWN, 0, "", kOk, 0},
    {"Tab goes to the next tab stop", kOk, 0, 0, VK_TAB, 0, "", kCancel, 0},
    {"Tab passes over the disabled button and other controls", kCancel, 0, 0, VK_TAB, 0, "", kCheck, 0},
    {"Tab enters a radio group at its checked button", kCheck, kRadioB, 0, VK_TAB, 0, "", kRadioB, kRadioB},
    {"Tab leaves the group as one stop", kRadioA, kRadioA, 0, VK_TAB, 0, "", kRadioC, kRadioA},
    {"Tab wraps around to the first tab stop", kRadioD, 0, 0, VK_TAB, 0, "", kOk, 0},
    {"Tab without focus goes to the first tab stop", 0, 0, 0, VK_TAB, 0, "", kOk, 0},
    {"Shift+Tab goes back", kCancel, 0, 0, VK_BACKTAB, KC_SHIFT, "", kOk, 0},
    {"Shift+Tab wraps to the last group at its checked button", kOk, kRadioD, 0, VK_BACKTAB, KC_SHIFT, "", kRadioD,
     kRadioD},
    {"Tab skips a disabled tab stop", kCancel, 0, kCheck, VK_TAB, 0, "", kRadioA, 0},
    {"Alt+F4 on a dialog without system menu does nothing", kCheck, 0, 0, VK_F4, KC_ALT, "", kCheck, 0},
    {"A released key does nothing", kCancel, 0, 0, VK_NEWLINE, KC_KEYUP, "", kCancel, 0},
};

// Joins the entries with "; ", so {"a","b"} gives "a; b" and no entries gives "", which matches
// the cases that expect nothing.
std::string joined(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : "; ") + s;
  return out;
}

// Each case loads a fresh dialog, so focus, checks and disabled controls from earlier cases never
// carry over.
TEST(PmKeys, DefaultDialogProcedureAppliesTheKeyboardRules) {
  with_queue([](HAB) {
    for (const KeyCase& c : kCases) {
      SCOPED_TRACE(c.what);
      HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, hearing_proc, 0, kTestDialog, nullptr);
      ASSERT_TRUE(dlg);
      WinShowWindow(dlg, TRUE);
      // The check and the disabling happen before g_heard is cleared, so any notifications they
      // cause are not counted.
      if (c.checked) WinSendDlgItemMsg(dlg, c.checked, BM_SETCHECK, MPFROMSHORT(1), 0);
      if (c.disabled) WinEnableControl(dlg, c.disabled, FALSE);
      // A focus of 0 puts the focus on the dialog window itself.
      WinSetFocus(HWND_DESKTOP, c.focus ? WinWindowFromID(dlg, c.focus) : dlg);
      g_heard.clear();
      MPARAM mp1, mp2;
      pm_char_params(c.vkey, c.flags, &mp1, &mp2);
      // The key goes to whatever window holds the focus, as a renderer would send it.
      WinSendMsg(WinQueryFocus(HWND_DESKTOP), WM_CHAR, mp1, mp2);
      EXPECT_EQ(joined(g_heard), c.heard);
      // If the key destroyed the dialog, its focus and checks can no longer be queried.
      if (!WinIsWindow(0, dlg)) continue;
      HWND focus = WinQueryFocus(HWND_DESKTOP);
      // The dialog itself maps to 0, matching how focus_after marks the dialog.
      EXPECT_EQ(focus == dlg ? 0 : WinQueryWindowUShort(focus, QWS_ID), c.focus_after);
      if (c.checked_after) {
        for (ULONG r : {kRadioA, kRadioB, kRadioC, kRadioD})
          EXPECT_EQ(LONGFROMMR(WinSendDlgItemMsg(dlg, r, BM_QUERYCHECK, 0, 0)), r == c.checked_after ? 1 : 0) << r;
      }
      WinDestroyWindow(dlg);
    }
  });
}

// Sets the focus itself and returns TRUE. The test expects the focus to stay on kRadioB, which is
// not the first tab stop.
MRESULT focusing_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG) {
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, kRadioB));
    return MRFROMLONG(TRUE);
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Disables the three tab stops before the A/B group and checks B, then returns 0. The default
// placement must then enter that group at B, not at A.
MRESULT checking_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG) {
    // A group that is the first tab stop is entered at its checked button.
    WinEnableControl(hwnd, kOk, FALSE);
    WinEnableControl(hwnd, kCancel, FALSE);
    WinEnableControl(hwnd, kCheck, FALSE);
    WinSendDlgItemMsg(hwnd, kRadioB, BM_SETCHECK, MPFROMSHORT(1), 0);
    return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

TEST(PmKeys, ADialogOpensWithTheFocusOnItsFirstTabStop) {
  with_queue([](HAB) {
    struct Case {
      PFNWP proc;
      ULONG focus;
    } cases[] = {{WinDefDlgProc, kOk}, {focusing_proc, kRadioB}, {checking_proc, kRadioB}};
    for (const Case& c : cases) {
      HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, c.proc, 0, kTestDialog, nullptr);
      ASSERT_TRUE(dlg);
      // The focus is queried right after WinLoadDlg, so its placement must already be done during
      // loading.
      EXPECT_EQ(WinQueryWindowUShort(WinQueryFocus(HWND_DESKTOP), QWS_ID), c.focus);
      WinDestroyWindow(dlg);
    }
  });
}

}  // namespace
