// Controls as the installer uses them: radio groups, check boxes, the
// drop-down combobox, the container, the slider, the MLE, entry fields,
// dialog-unit geometry and a standard window.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "pm_internal.h"
#include "pm_test_support.h"
#include "text_layout.h"

namespace {

// One WM_CONTROL notice: the control id, the notification code, and a value captured during the
// notification, which is the combobox's selection or, for CN_ENTER, the record pointer.
struct Notice {
  ULONG id, code;
  LONG selection_then;
};
// Filled by record_proc and cleared in SetUp.
std::vector<Notice> g_notices;
HWND g_dlg;

// Records every WM_CONTROL and answers it with 0, and passes all other messages to WinDefDlgProc.
// A value of -2 marks notices from controls other than the combobox.
MRESULT record_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CONTROL) {
    LONG sel = -2;
    // Querying inside the notification shows what the combobox holds at the moment it reports,
    // before LM_SELECTITEM returns to its sender.
    if (SHORT1FROMMP(mp1) == kCombo)
      sel = (SHORT)SHORT1FROMMR(WinSendDlgItemMsg(hwnd, kCombo, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0));
    g_notices.push_back({SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), sel});
    if (SHORT2FROMMP(mp1) == CN_ENTER) {
      auto* n = static_cast<PNOTIFYRECORDENTER>(mp2);
      // A null pRecord, from Enter on empty space, is stored as 0.
      g_notices.back().selection_then = n->pRecord ? (LONG)(intptr_t)n->pRecord : 0;
    }
    return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class PmControls : public ::testing::Test {
 protected:
  // Each test gets a new message queue and a dialog freshly loaded from kTestDialog with
  // record_proc, so no notice or check state carries over from an earlier test.
  void SetUp() override {
    hab_ = WinInitialize(0);
    hmq_ = WinCreateMsgQueue(hab_, 0);
    g_notices.clear();
    g_dlg = dlg_ = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, record_proc, 0, kTestDialog, nullptr);
    ASSERT_TRUE(dlg_);
  }
  void TearDown() override {
    // The dialog is destroyed before the queue it was created on.
    WinDestroyWindow(dlg_);
    WinDestroyMsgQueue(hmq_);
  }
  MRESULT send(ULONG id, ULONG msg, MPARAM mp1 = 0, MPARAM mp2 = 0) { return WinSendDlgItemMsg(dlg_, id, msg, mp1, mp2); }
  // Returns BM_QUERYCHECK's state for the item, 1 when checked and 0 when not.
  ULONG checked(ULONG id) { return LONGFROMMR(send(id, BM_QUERYCHECK)); }
  HAB hab_;
  HMQ hmq_;
  HWND dlg_;
};

// A and B form one group, and C and D form another after a group box. A click or BM_SETCHECK(1)
// clears only the other button of the same group.
TEST_F(PmControls, RadioGroupsKeepOneChoice) {
  struct Step {
    const char* what;
    ULONG id;
    bool click;  // a click, else BM_SETCHECK(1)
    // The expected check states of A, B, C and D after the step.
    ULONG a, b, c, d;
  } steps[] = {
      {"click A", kRadioA, true, 1, 0, 0, 0},
      {"click B clears A", kRadioB, true, 0, 1, 0, 0},
      {"the group after the group box is apart", kRadioC, true, 0, 1, 1, 0},
      {"setting A by message clears B", kRadioA, false, 1, 0, 1, 0},
      {"click D clears only C", kRadioD, true, 1, 0, 0, 1},
  };
  for (const Step& s : steps) {
    if (s.click)
      send(s.id, BM_CLICK);
    else
      send(s.id, BM_SETCHECK, MPFROMSHORT(1));
    // Every step checks all four buttons, so a change outside the clicked group would show.
    EXPECT_EQ(checked(kRadioA), s.a) << s.what;
    EXPECT_EQ(checked(kRadioB), s.b) << s.what;
    EXPECT_EQ(checked(kRadioC), s.c) << s.what;
    EXPECT_EQ(checked(kRadioD), s.d) << s.what;
  }
  // Clicks report BN_CLICKED to the owner; BM_SETCHECK does not.
  EXPECT_EQ(g_notices.size(), 4u);
  // Four of the five steps are clicks, which gives the four notices.
  EXPECT_EQ(g_notices[0].code, (ULONG)BN_CLICKED);
}

TEST_F(PmControls, CheckBoxTogglesAndReportsThePreviousState) {
  EXPECT_EQ(checked(kCheck), 0u);
  send(kCheck, BM_CLICK);
  EXPECT_EQ(checked(kCheck), 1u);
  // BM_SETCHECK returns the state from before the change, 1 here.
  EXPECT_EQ(LONGFROMMR(send(kCheck, BM_SETCHECK, MPFROMSHORT(0))), 1u);
  EXPECT_EQ(checked(kCheck), 0u);
  // A disabled button ignores clicks.
  WinEnableWindow(WinWindowFromID(dlg_, kCheck), FALSE);
  // After WinEnableWindow(FALSE), the click leaves the state at 0.
  send(kCheck, BM_CLICK);
  EXPECT_EQ(checked(kCheck), 0u);
}

TEST_F(PmControls, ComboboxReportsEverySelectionWithinTheCall) {
  for (const char* s : {"Drive C: 100 megabytes free.", "Drive D: 50 megabytes free.", "Drive E: 20 megabytes free."})
    send(kCombo, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(s));
  EXPECT_EQ(LONGFROMMR(send(kCombo, LM_QUERYITEMCOUNT)), 3u);
  // A new combobox has no selection, so the query gives LIT_NONE.
  EXPECT_EQ((SHORT)SHORT1FROMMR(send(kCombo, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST))), LIT_NONE);
  EXPECT_TRUE(LONGFROMMR(send(kCombo, LM_SELECTITEM, MPFROMSHORT(1), MPFROMLONG(TRUE))));
  // CBN_EFCHANGE arrived before LM_SELECTITEM returned, with the new selection.
  ASSERT_FALSE(g_notices.empty());
  EXPECT_EQ(g_notices.back().code, (ULONG)CBN_EFCHANGE);
  // The value is 1 because record_proc queried the selection while handling the notice.
  EXPECT_EQ(g_notices.back().selection_then, 1);
  char text[64];
  // The entry part shows the selected item's text.
  WinQueryDlgItemText(dlg_, kCombo, sizeof text, text);
  EXPECT_STREQ(text, "Drive D: 50 megabytes free.");
  size_t before = g_notices.size();
  // Index 7 among 3 items fails and sends no notice.
  EXPECT_FALSE(LONGFROMMR(send(kCombo, LM_SELECTITEM, MPFROMSHORT(7), MPFROMLONG(TRUE))));
  EXPECT_EQ(g_notices.size(), before);
  // Item 2 into an 8-byte buffer gives 7 characters plus the terminator, and the call returns the
  // copied length.
  EXPECT_EQ(LONGFROMMR(send(kCombo, LM_QUERYITEMTEXT, MPFROM2SHORT(2, 8), MPFROMP(text))), 7u);
  EXPECT_STREQ(text, "Drive E");
}

struct DirRecord {
  RECORDCORE core;
  HPOINTER icon;
  PSZ name;
};

TEST_F(PmControls, ContainerTakesRecordsBeforeColumnsAndReportsEnter) {
  static char names[3][8] = {"..", "OS2", "APPS"};
  // The extra bytes per record are what DirRecord adds after RECORDCORE, the icon and the name.
  ULONG own = sizeof(DirRecord) - sizeof(RECORDCORE);
  // One call allocates all 3 records, chained through preccNextRecord.
  auto* first = static_cast<PRECORDCORE>(send(kCnr, CM_ALLOCRECORD, MPFROMLONG(own), MPFROMSHORT(3)));
  ASSERT_TRUE(first);
  std::vector<PRECORDCORE> recs;
  int i = 0;
  for (PRECORDCORE r = first; r; r = r->preccNextRecord, ++i) {
    auto* d = reinterpret_cast<DirRecord*>(r);
    // All three text pointers share the static names, which must outlive the records.
    d->name = r->pszIcon = r->pszName = r->pszText = names[i];
    recs.push_back(r);
  }
  ASSERT_EQ(recs.size(), 3u);
  // Inserts after the last record (CMA_END) with no parent, at the top of the z-order, 3 records.
  RECORDINSERT ri = {sizeof ri, (PRECORDCORE)CMA_END, nullptr, TRUE, CMA_TOP, 3};
  EXPECT_EQ(LONGFROMMR(send(kCnr, CM_INSERTRECORD, MPFROMP(first), MPFROMP(&ri))), 3u);

  // Columns come after the records.
  auto* fi = static_cast<PFIELDINFO>(send(kCnr, CM_ALLOCDETAILFIELDINFO, MPFROMSHORT(2)));
  ASSERT_TRUE(fi && fi->pNextFieldInfo);
  fi->flData = CFA_BITMAPORICON | CFA_CENTER;
  // Columns read record data at offsets into DirRecord, so they reach the fields after RECORDCORE.
  fi->offStruct = offsetof(DirRecord, icon);
  fi->pNextFieldInfo->flData = CFA_STRING | CFA_LEFT;
  fi->pNextFieldInfo->offStruct = offsetof(DirRecord, name);
  fi->pNextFieldInfo->pTitleData = (PVOID) "Name";
  FIELDINFOINSERT fii = {sizeof fii, (PFIELDINFO)CMA_FIRST, FALSE, 2};
  EXPECT_EQ(LONGFROMMR(send(kCnr, CM_INSERTDETAILFIELDINFO, MPFROMP(fi), MPFROMP(&fii))), 2u);
  CNRINFO ci{};
  ci.flWindowAttr = CV_DETAIL | CV_MINI;
  ci.pFieldInfoLast = fi->pNextFieldInfo;
  EXPECT_TRUE(LONGFROMMR(send(kCnr, CM_SETCNRINFO, MPFROMP(&ci), MPFROMLONG(CMA_FLWINDOWATTR | CMA_PFIELDINFOLAST))));
  {
    HWND cnr = WinWindowFromID(dlg_, kCnr);
    // pm_find_locked needs the lock held, and the block releases it before the next send.
    PmLock lk(pm().lock);
    PmWindow* w = pm_find_locked(cnr);
    ASSERT_EQ(w->cnr->rows.size(), 3u);
    // Row 1, column 1 is the second record's name, which shows that columns added later fill the
    // rows of records inserted earlier.
    EXPECT_EQ(w->cnr->rows[1].cells[1], "OS2");
  }
  // CMA_FIRST gives the first record, and CMA_NEXT gives the one after the record passed in.
  EXPECT_EQ(send(kCnr, CM_QUERYRECORD, 0, MPFROM2SHORT(CMA_FIRST, 0)), recs[0]);
  EXPECT_EQ(send(kCnr, CM_QUERYRECORD, MPFROMP(recs[0]), MPFROM2SHORT(CMA_NEXT, 0)), recs[1]);

  // Enter on a record, then on empty space.
  send(kCnr, PMI_ENTER, MPFROMLONG(2));
  // Index -1 stands for empty space.
  send(kCnr, PMI_ENTER, MPFROMLONG((ULONG)-1));
  ASSERT_EQ(g_notices.size(), 2u);
  EXPECT_EQ(g_notices[0].code, (ULONG)CN_ENTER);
  // Index 2 reports recs[2], "APPS", as the record.
  EXPECT_EQ(g_notices[0].selection_then, (LONG)(intptr_t)recs[2]);
  EXPECT_EQ(g_notices[1].selection_then, 0);

  // Removing all with CMA_FREE releases them; a foreign record is refused.
  EXPECT_EQ(LONGFROMMR(send(kCnr, CM_REMOVERECORD, 0, MPFROM2SHORT(0, CMA_FREE | CMA_INVALIDATE))), 0u);
  // A RECORDCORE that did not come from CM_ALLOCRECORD.
  RECORDCORE foreign{};
  foreign.cb = sizeof foreign;
  ri.cRecordsInsert = 1;
  send(kCnr, CM_INSERTRECORD, MPFROMP(&foreign), MPFROMP(&ri));
  // After the refused insert, the container is still empty.
  EXPECT_EQ(send(kCnr, CM_QUERYRECORD, 0, MPFROM2SHORT(CMA_FIRST, 0)), nullptr);
  // Asking for zero records gives null.
  EXPECT_EQ(send(kCnr, CM_ALLOCRECORD, MPFROMLONG(8), MPFROMSHORT(0)), nullptr);
}

TEST_F(PmControls, SliderGivesItsLengthAndKeepsTheArm) {
  // Asks for the arm position in range-value form. The reply holds the position in its low half
  // and the length in its high half.
  MPARAM attr = MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE);
  MRESULT r = send(kSlider, SLM_QUERYSLIDERINFO, attr);
  // Five increments 55 pixels apart: the arm moves over 221 pixels.
  EXPECT_EQ(SHORT2FROMMR(r), 221);
  // The arm starts at 0.
  EXPECT_EQ(SHORT1FROMMR(r), 0);
  // Each position is accepted and read back unchanged, -1 included.
  for (LONG p : {-1L, 0L, 110L, 220L}) {
    EXPECT_TRUE(LONGFROMMR(send(kSlider, SLM_SETSLIDERINFO, attr, MPFROMLONG((ULONG)p))));
    EXPECT_EQ((SHORT)SHORT1FROMMR(send(kSlider, SLM_QUERYSLIDERINFO, attr)), p);
  }
}

TEST_F(PmControls, MleImportsChunksAtTheAdvancingPoint) {
  // An 8-byte transfer buffer, so the text goes in chunks of at most 8.
  char buffer[8];
  HWND mle = WinWindowFromID(dlg_, kMle);
  EXPECT_TRUE(LONGFROMMR(WinSendMsg(mle, MLM_SETIMPORTEXPORT, MPFROMP(buffer), MPFROMLONG(sizeof buffer))));
  const std::string text = "line one\r\nline two\r\n";
  IPT ipt = -1;
  // 20 bytes go in as chunks of 8, 8 and 4, and ipt moves to 8, 16 and then 20, each time just
  // past the inserted text.
  for (size_t at = 0; at < text.size(); at += sizeof buffer) {
    size_t n = std::min(sizeof buffer, text.size() - at);
    memcpy(buffer, text.data() + at, n);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(mle, MLM_IMPORT, MPFROMP(&ipt), MPFROMLONG(n))), n);
    EXPECT_EQ(ipt, (IPT)(at + n));
  }
  char shown[64];
  WinQueryWindowText(mle, sizeof shown, shown);
  // The shown text has each CR LF turned into a LF.
  EXPECT_STREQ(shown, "line one\nline two\n");
  // More than the transfer buffer holds is refused.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(mle, MLM_IMPORT, MPFROMP(&ipt), MPFROMLONG(sizeof buffer + 1))), 0u);
}

TEST_F(PmControls, EntryFieldKeepsItsLimitAndTextRoundTrips) {
  char text[32];
  WinQueryDlgItemText(dlg_, kEntry, sizeof text, text);
  // The initial text comes from the dialog template.
  EXPECT_STREQ(text, "c:\\qrx");
  WinSetDlgItemText(dlg_, kEntry, "D:\\APPS\\PRODUCT");
  WinQueryDlgItemText(dlg_, kEntry, sizeof text, text);
  EXPECT_STREQ(text, "D:\\APPS\\");  // limit 8
  // A short buffer gets what fits and the terminator.
  EXPECT_EQ(WinQueryWindowText(WinWindowFromID(dlg_, kEntry), 4, text), 3);
  EXPECT_STREQ(text, "D:\\");
}

TEST_F(PmControls, TemplateGeometryIsInPixelsWithATitleBar) {
  SWP swp;
  ASSERT_TRUE(WinQueryWindowPos(WinWindowFromID(dlg_, kText), &swp));
  EXPECT_EQ(swp.x, 7);  // 5 dialog units
  EXPECT_EQ(swp.y, 300);
  EXPECT_EQ(swp.cx, 285);
  EXPECT_EQ(swp.cy, 40);
  // The title bar comes on top of the template's height, so that a control
  // at the template's top edge stays visible below it.
  ASSERT_TRUE(WinQueryWindowPos(dlg_, &swp));
  EXPECT_EQ(swp.cx, 420);
  // The frame's height is the template's 360 plus the title bar's height.
  EXPECT_EQ(swp.cy, 360 + WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR));
  ASSERT_TRUE(WinQueryWindowPos(WinWindowFromID(dlg_, FID_TITLEBAR), &swp));
  EXPECT_EQ(swp.cy, WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR));
  EXPECT_EQ(swp.y + swp.cy, 380 - WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME));
  EXPECT_GE(swp.y, 300 + 40);  // the text control's top
  // Moving and sizing, then the frame's controls follow.
  WinSetWindowPos(dlg_, HWND_TOP, 100, 50, 500, 400, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);
  // SWP_ACTIVATE makes the dialog the active window.
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), dlg_);
  ASSERT_TRUE(WinQueryWindowPos(WinWindowFromID(dlg_, FID_TITLEBAR), &swp));
  // After the resize to 500, the title bar spans the width between the two side frames.
  EXPECT_EQ(swp.cx, 500 - 2 * WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME));
  RECTL r;
  ASSERT_TRUE(WinQueryWindowRect(dlg_, &r));
  // The rectangle is in the window's own coordinates, so xRight equals the new width.
  EXPECT_EQ(r.xRight, 500);
  EXPECT_TRUE(WinInvalidateRect(dlg_, &r, TRUE));
}

// A standard window as the text viewer makes it: client class, MLE with a
// font presentation parameter, maximised, WM_SIZE, WM_CLOSE ending the loop.
HWND g_mle;
// The client size (cx, cy) from each WM_SIZE.
std::vector<std::pair<LONG, LONG>> g_sizes;

// On each WM_SIZE, moves the MLE to the size border's offset and gives it the new client size.
// Every message then goes on to WinDefWindowProc.
MRESULT view_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_SIZE) {
    g_sizes.push_back({SHORT1FROMMP(mp2), SHORT2FROMMP(mp2)});
    if (g_mle)
      WinSetWindowPos(g_mle, HWND_TOP, WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER),
                      WinQuerySysValue(HWND_DESKTOP, SV_CYSIZEBORDER), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2),
                      SWP_MOVE | SWP_SIZE);
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST(PmStdWindow, ViewerWindowCoversTheClientAndEndsOnClose) {
  with_queue([](HAB hab) {
    g_mle = 0;
    g_sizes.clear();
    // Each client window gets 32 bytes of window words.
    ASSERT_TRUE(WinRegisterClass(hab, "VIEW", view_proc, CS_SIZEREDRAW, 32));
    ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON | FCF_SHELLPOSITION |
                FCF_TASKLIST;
    HWND client = 0;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE | WS_MAXIMIZED, &fcf, "VIEW", "readme.txt", 0, 0, 0,
                                    &client);
    ASSERT_TRUE(frame && client);
    // QWL_USER starts as null, since no create data is passed.
    EXPECT_EQ(WinQueryWindowPtr(client, QWL_USER), nullptr);
    // cb counts the bytes after itself, 4 + 4 + 11 = 19. The value "9.Warpsans" is 10 characters
    // plus the terminator.
    struct {
      ULONG cb;
      ULONG id, len;
      char value[11];
    } pp = {19, PP_FONTNAMESIZE, 11, "9.Warpsans"};
    // The MLE's parent and owner are the frame, and its id is 999.
    g_mle = WinCreateWindow(frame, WC_MLE, "", WS_VISIBLE | MLS_WORDWRAP | MLS_BORDER | MLS_VSCROLL | MLS_READONLY,
                            0, 0, 100, 100, frame, HWND_TOP, 999, nullptr, &pp);
    ASSERT_TRUE(g_mle);
    {
      PmLock lk(pm().lock);
      // The MLE keeps the font from the presentation parameter.
      EXPECT_EQ(pm_find_locked(g_mle)->font, "9.Warpsans");
    }
    SWP before;
    // Restoring from the WS_MAXIMIZED start makes before hold the smaller size that the later
    // restore must return to.
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_RESTORE);
    WinQueryWindowPos(frame, &before);
    EXPECT_LT(before.cx, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN));
    // The MLE covers the client after every size change: maximised, restored
    // to where it was, and sized by the person through the window manager.
    auto mle_covers_client = [&](const char* after) {
      SWP c, m;
      WinQueryWindowPos(client, &c);
      WinQueryWindowPos(g_mle, &m);
      EXPECT_EQ(m.x, c.x) << after;
      EXPECT_EQ(m.y, c.y) << after;
      EXPECT_EQ(m.cx, c.cx) << after;
      EXPECT_EQ(m.cy, c.cy) << after;
    };
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_MAXIMIZE | SWP_ZORDER);
    mle_covers_client("maximise");
    SWP f;
    WinQueryWindowPos(frame, &f);
    EXPECT_EQ(f.cx, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN));
    EXPECT_TRUE(f.fl & SWP_MAXIMIZE);
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_RESTORE);
    mle_covers_client("restore");
    WinQueryWindowPos(frame, &f);
    EXPECT_EQ(f.x, before.x);
    EXPECT_EQ(f.cx, before.cx);
    EXPECT_EQ(f.cy, before.cy);
    EXPECT_FALSE(f.fl & SWP_MAXIMIZE);
    // PMI_RESIZE plays a resize through the window manager: position (-10, 40) and size 333 by
    // 222.
    WinSendMsg(frame, PMI_RESIZE, MPFROM2SHORT(-10, 40), MPFROM2SHORT(333, 222));
    mle_covers_client("sized by the person");
    WinQueryWindowPos(frame, &f);
    EXPECT_EQ(f.x, -10);
    EXPECT_EQ(f.cx, 333);
    EXPECT_EQ(f.cy, 222);
    // WM_SIZE arrived at least once.
    EXPECT_FALSE(g_sizes.empty());
    WinPostMsg(frame, WM_CLOSE, 0, 0);
    QMSG q;
    int loops = 0;
    // WinGetMsg returns FALSE once the quit arrives, so loops counts dispatched messages, and only
    // the WM_CLOSE may be dispatched before the loop ends.
    while (WinGetMsg(hab, &q, 0, 0, 0)) {
      WinDispatchMsg(hab, &q);
      ++loops;
    }
    EXPECT_EQ(loops, 1);
    WinDestroyWindow(frame);
  });
}

}  // namespace

namespace {

// Closing a box (or Escape) means Cancel, or the only button; a Yes/No
// question stays until it is answered. A null title is the system's "Error".
TEST(PmMessageBox, CloseMeansCancelOrTheOnlyButton) {
  struct Case {
    ULONG style;
    ULONG after_close;  // 0: the box stays, then Yes is pressed
  } cases[] = {{MB_OK | MB_INFORMATION, MBID_OK},
               {MB_OKCANCEL | MB_ERROR, MBID_CANCEL},
               {MB_YESNO | MB_SYSTEMMODAL, 0}};
  for (const Case& c : cases) {
    with_queue([&](HAB) {
      // A second thread acts as the person while WinMessageBox runs its own loop on this thread.
      std::thread person([&] {
        HWND box = 0;
        // Waits until the box is the active window.
        ASSERT_TRUE(eventually([&] { return (box = WinQueryActiveWindow(HWND_DESKTOP)) != 0; }));
        char title[16];
        WinQueryWindowText(box, sizeof title, title);
        // The box was given nullptr as its title.
        EXPECT_STREQ(title, "Error");
        WinPostMsg(box, WM_CLOSE, 0, 0);
        if (!c.after_close) {
          // After 20 ms the Yes/No box must still exist, and then Yes answers it.
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          EXPECT_TRUE(WinIsWindow(0, box));
          WinPostMsg(box, WM_COMMAND, MPFROMSHORT(MBID_YES), 0);
        }
      });
      ULONG r = WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Text", nullptr, 0, c.style);
      // The thread is joined after the box returns, so all its checks have finished.
      person.join();
      // Cases marked 0 expect MBID_YES, the answer the thread gave.
      EXPECT_EQ(r, c.after_close ? c.after_close : (ULONG)MBID_YES) << c.style;
    });
  }
}

}  // namespace

namespace {

// Word wrapping of static texts and message boxes, with one pixel a character.
TEST(PmTextLayout, WrapsAtBlanksBreaksAtLineEndsAndSplitsOverlongWords) {
  // Width equals the character count, so every width is in characters.
  const PmMeasure one_each = [](const std::string& s) { return (int)s.size(); };
  // Width 7 fits "one two" exactly. CR LF, LF and CR each end a line, an empty line between them
  // stays, and a trailing line end adds nothing. The blanks at a break are dropped. A word longer
  // than the width splits into 8-character pieces, with its remainder "ATH" joining " now". Empty
  // text gives no lines.
  const struct {
    const char* text;
    int width;
    std::vector<std::string> lines;
  } cases[] = {
      {"one two three", 7, {"one two", "three"}},
      {"one two three", 100, {"one two three"}},
      {"a\r\nb\nc\rd", 10, {"a", "b", "c", "d"}},
      {"a\n\nb", 10, {"a", "", "b"}},
      {"\nUser break\n", 20, {"", "User break"}},
      {"ab  cd", 3, {"ab", "cd"}},
      {"see C:\\A\\VERY\\LONG\\PATH now", 8, {"see", "C:\\A\\VER", "Y\\LONG\\P", "ATH now"}},
      {"", 10, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(pm_wrap_text(c.text, c.width, one_each), c.lines) << c.text;
}

// A message box is sized for its whole text, which sits in a static text
// control of its own, wrapped as the renderer wraps it.
TEST(PmMessageBox, TextControlHoldsTheWholeWrappedText) {
  // The path is longer than any line, so it must be split within itself.
  const std::string text =
      "Could not create destination file \"D:\\QRX\\A-DIRECTORY-NAME-LONGER-THAN-ANY-LINE-OF-THE-BOX\\"
      "AND-SO-ON\\readme.txt\".\nSecond paragraph.";
  with_queue([&](HAB) {
    std::thread person([&] {
      HWND box = 0;
      ASSERT_TRUE(eventually([&] { return (box = WinQueryActiveWindow(HWND_DESKTOP)) != 0; }));
      // PM_BOX_TEXT_ID is the id of the box's static text control.
      HWND label = WinWindowFromID(box, PM_BOX_TEXT_ID);
      ASSERT_TRUE(label);
      char shown[512];
      WinQueryWindowText(label, sizeof shown, shown);
      EXPECT_EQ(shown, text);
      SWP swp, frame, title;
      WinQueryWindowPos(label, &swp);
      WinQueryWindowPos(box, &frame);
      WinQueryWindowPos(WinWindowFromID(box, FID_TITLEBAR), &title);
      // Wraps with the label's own width and the WarpSans measure, the same way the renderer does.
      const auto lines = pm_wrap_text(text, swp.cx, pm_warpsans_width);
      EXPECT_GE(lines.size(), 4u);
      // The label is tall enough for every wrapped line at the font's line spacing.
      EXPECT_GE(swp.cy, (LONG)lines.size() * pm_font_metrics("9.WarpSans").line_spacing);
      for (const auto& line : lines) EXPECT_LE(pm_warpsans_width(line), swp.cx) << line;
      // The label lies within the frame's width and below the title bar.
      EXPECT_LE(swp.x + swp.cx, frame.cx);
      EXPECT_LE(swp.y + swp.cy, title.y);
      // Posting OK ends the box, and WinMessageBox returns on the main thread.
      WinPostMsg(box, WM_COMMAND, MPFROMSHORT(MBID_OK), 0);
    });
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text.c_str(), "Installer", 0, MB_OK | MB_ERROR),
              (ULONG)MBID_OK);
    person.join();
  });
}

}  // namespace
