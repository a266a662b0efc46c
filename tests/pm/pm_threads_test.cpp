// Messages across threads: sends that wait, nested and crossing sends, boxes
// and dialogs of a worker while the main thread runs a modal dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <unistd.h>
#include <thread>

#include "pm_test_support.h"

namespace {

constexpr ULONG WM_T_WORK = WM_USER + 1, WM_T_END = WM_USER + 2, WM_T_NEST = WM_USER + 3, WM_T_BACK = WM_USER + 4,
                WM_T_POSTED = WM_USER + 5, WM_T_PING = WM_USER + 6;

HWND g_dialog;
pid_t g_main_tid;
std::atomic<int> g_handled_on_main{0};
std::atomic<bool> g_worker_done{false};

pid_t tid() { return (pid_t)gettid(); }

// A test's worker thread: `body` runs with a message queue, then the worker
// tells the dialog to end and counts as done.
template <typename Body>
void as_worker(Body body) {
  with_queue([&](HAB hab) {
    body(hab);
    WinSendMsg(g_dialog, WM_T_END, 0, 0);
  });
  g_worker_done = true;
}

// WM_INITDLG of a test's dialog: it becomes g_dialog and starts its worker.
MRESULT start_worker(HWND dialog, void (*worker)(void*)) {
  g_dialog = dialog;
  EXPECT_GT(_beginthread(worker, nullptr, 32768, nullptr), 0);
  return 0;
}

// Worker: sends five messages and then the end message, each waiting.
void send_worker(void*) {
  as_worker([](HAB) {
    for (int i = 0; i < 5; ++i) {
      int before = g_handled_on_main;
      MRESULT r = WinSendMsg(g_dialog, WM_T_WORK, MPFROMLONG(i), 0);
      // The send returns only after the dialog thread handled it.
      EXPECT_EQ(LONGFROMMR(r), (ULONG)i * 2);
      EXPECT_EQ(g_handled_on_main, before + 1);
    }
  });
}

MRESULT send_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      return start_worker(hwnd, send_worker);
    case WM_T_WORK:
      EXPECT_EQ(tid(), g_main_tid);
      ++g_handled_on_main;
      return MRFROMLONG(LONGFROMMP(mp1) * 2);
    case WM_T_END:
      WinDismissDlg(hwnd, 7);
      return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

TEST(PmThreads, WorkerSendsToDialogAndWaitsForEachAnswer) {
  g_main_tid = tid();
  g_handled_on_main = 0;
  g_worker_done = false;
  with_queue([](HAB) { EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, send_proc, 0, kTestDialog, nullptr), 7u); });
  EXPECT_EQ(g_handled_on_main, 5);
  EXPECT_TRUE(eventually([] { return g_worker_done.load(); }));
}

// A worker shows a message box and then a modal dialog of its own while the
// main thread runs its modal dialog, which keeps answering sends meanwhile.
std::atomic<ULONG> g_box_result, g_worker_dialog_result;
std::atomic<int> g_pings{0};

void box_worker(void*) {
  as_worker([](HAB) {
    g_box_result = WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Delete the copied files?", "Title", 0,
                                 MB_YESNO | MB_INFORMATION | MB_SYSTEMMODAL | MB_MOVEABLE);
    g_worker_dialog_result = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, kTestDialog, nullptr);
  });
}

MRESULT box_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      return start_worker(hwnd, box_worker);
    case WM_T_PING:
      ++g_pings;
      return MRFROMLONG(42);
    case WM_T_END:
      WinDismissDlg(hwnd, 3);
      return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

TEST(PmThreads, BoxAndDialogOfAWorkerWhileTheMainThreadRunsADialog) {
  g_worker_done = false;
  g_dialog = 0;
  // The person: answers the box, pings the main dialog, ends the worker's dialog.
  std::thread person([] {
    HWND box = 0;
    ASSERT_TRUE(eventually([&] {
      HWND a = WinQueryActiveWindow(HWND_DESKTOP);
      char title[32] = "";
      WinQueryWindowText(a, sizeof title, title);
      return a && std::string(title) == "Title" && (box = a);
    }));
    // A thread without a queue may send too; the main dialog answers at once.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(g_dialog, WM_T_PING, 0, 0)), 42u);
    EXPECT_TRUE(WinPostMsg(box, WM_COMMAND, MPFROMSHORT(MBID_YES), 0));
    HWND second = 0;
    ASSERT_TRUE(eventually([&] {
      HWND a = WinQueryActiveWindow(HWND_DESKTOP);
      return a && a != g_dialog && a != box && WinIsWindow(0, a) && (second = a);
    }));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(g_dialog, WM_T_PING, 0, 0)), 42u);
    WinPostMsg(second, WM_COMMAND, MPFROMSHORT(DID_OK), 0);
  });
  with_queue([](HAB) { EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, box_proc, 0, kTestDialog, nullptr), 3u); });
  person.join();
  EXPECT_EQ(g_box_result, (ULONG)MBID_YES);
  EXPECT_EQ(g_worker_dialog_result, (ULONG)DID_OK);
  EXPECT_EQ(g_pings, 2);
  EXPECT_TRUE(eventually([] { return g_worker_done.load(); }));
}

// Crossing sends: the worker sends to the dialog, whose handler sends to the
// worker's window, whose handler sends back to the dialog. Every waiting
// thread handles what is sent to it, so nothing deadlocks.
HWND g_worker_window;
std::vector<ULONG> g_order;

MRESULT worker_window_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_T_NEST) return MRFROMLONG(LONGFROMMR(WinSendMsg(g_dialog, WM_T_BACK, 0, 0)) + 2);
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void nest_worker(void*) {
  as_worker([](HAB hab) {
    WinRegisterClass(hab, "TestWorker", worker_window_proc, 0, 0);
    g_worker_window = WinCreateWindow(HWND_OBJECT, "TestWorker", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, 0, 0);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(g_dialog, WM_T_NEST, 0, 0)), 6u);
  });
}

MRESULT nest_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      return start_worker(hwnd, nest_worker);
    case WM_T_NEST: {
      // Posted now, handled only after this sent message is done, although
      // the nested send below lets other sent messages in.
      WinPostMsg(hwnd, WM_T_POSTED, 0, 0);
      g_order.push_back(WM_T_NEST);
      MRESULT r = WinSendMsg(g_worker_window, WM_T_NEST, 0, 0);
      g_order.push_back(WM_T_NEST);
      return MRFROMLONG(LONGFROMMR(r) + 1);
    }
    case WM_T_BACK:
      g_order.push_back(WM_T_BACK);
      return MRFROMLONG(3);
    case WM_T_POSTED:
      g_order.push_back(WM_T_POSTED);
      return 0;
    case WM_T_END:
      // Posted behind WM_T_POSTED, so the dialog ends after it was handled.
      g_order.push_back(WM_T_END);
      WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_OK), 0);
      return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

TEST(PmThreads, NestedCrossingSendsAndPostedMessagesAfterSentOnes) {
  g_order.clear();
  g_worker_done = false;
  with_queue([](HAB) { EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, nest_proc, 0, kTestDialog, nullptr), 1u); });
  EXPECT_TRUE(eventually([] { return g_worker_done.load(); }));
  // The nested send came in while the dialog waited; the message posted
  // during the sent one waited for the message loop, where the worker's next
  // send (WM_T_END) may overtake it, as sent messages do.
  ASSERT_EQ(g_order.size(), 5u);
  EXPECT_EQ(std::vector<ULONG>(g_order.begin(), g_order.begin() + 3),
            (std::vector<ULONG>{WM_T_NEST, WM_T_BACK, WM_T_NEST}));
  EXPECT_NE(std::find(g_order.begin() + 3, g_order.end(), WM_T_POSTED), g_order.end());
  EXPECT_NE(std::find(g_order.begin() + 3, g_order.end(), WM_T_END), g_order.end());
}

TEST(PmThreads, GetMsgEndsOnQuitAndHandlesSentMessagesFirst) {
  with_queue([](HAB hab) {
    WinRegisterClass(hab, "TestQuit", WinDefWindowProc, 0, 0);
    HWND w = WinCreateWindow(HWND_OBJECT, "TestQuit", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, 0, 0);
    ASSERT_TRUE(w);
    WinPostMsg(w, WM_USER, 0, 0);
    WinPostMsg(w, WM_CLOSE, 0, 0);  // the default processing posts WM_QUIT
    QMSG q;
    std::vector<ULONG> seen;
    while (WinGetMsg(hab, &q, 0, 0, 0)) {
      seen.push_back(q.msg);
      WinDispatchMsg(hab, &q);
    }
    EXPECT_EQ(q.msg, (ULONG)WM_QUIT);
    EXPECT_EQ(seen, (std::vector<ULONG>{WM_USER, WM_CLOSE}));
    WinDestroyWindow(w);
  });
}

}  // namespace

namespace {

// A thread that ends without destroying its queue releases a sender waiting
// on it, and its windows are gone.
TEST(PmThreads, SenderIsReleasedWhenTheTargetThreadEndsWithoutItsQueue) {
  std::atomic<HWND> window{0};
  std::atomic<bool> go{false}, sending{false};
  std::thread target([&] {
    HAB hab = WinInitialize(0);
    WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "TestForgetful", WinDefWindowProc, 0, 0);
    window = WinCreateWindow(HWND_OBJECT, "TestForgetful", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, 0, 0);
    while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Ends without WinDestroyMsgQueue and without handling the send.
  });
  ASSERT_TRUE(eventually([&] { return window.load() != 0; }));
  std::thread sender([&] {
    sending = true;
    EXPECT_EQ(WinSendMsg(window, WM_USER, 0, 0), nullptr);
  });
  ASSERT_TRUE(eventually([&] { return sending.load(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  go = true;
  target.join();
  sender.join();
  EXPECT_FALSE(WinIsWindow(0, window));
}

}  // namespace
