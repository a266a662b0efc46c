// Bad input gets a clear result: unknown handles and ids, destroyed windows,
// missing templates and classes, threads without queue, malformed bitmaps
// and response files.
#include <gtest/gtest.h>

#include <thread>

#include "pm_resources.h"
#include "pm_script.h"
#include "pm_test_support.h"

namespace {

// Reduces the thread's last PM error code to its error id, so tests can compare it with PMERR_
// constants; 0 is passed as the anchor.
USHORT last_error() { return ERRORIDERROR(WinGetLastError(0)); }

// Gives each test an anchor and a message queue on the test thread. TearDown destroys only the
// queue. The queue from SetUp is what makes the second WinCreateMsgQueue in
// UnknownClassesAndSysValuesAreRefused fail.
class PmErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    hab_ = WinInitialize(0);
    hmq_ = WinCreateMsgQueue(hab_, 0);
  }
  void TearDown() override { WinDestroyMsgQueue(hmq_); }
  HAB hab_;
  HMQ hmq_;
};

// Checks three kinds of bad handle: a value that was never issued, the destroyed dialog, and its
// OK button. The button counts as invalid only because destroying the dialog must destroy its
// children too.
TEST_F(PmErrors, UnknownAndDestroyedWindowsFailWithInvalidHandle) {
  HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, kTestDialog, nullptr);
  ASSERT_TRUE(dlg);
  HWND button = WinWindowFromID(dlg, kOk);
  ASSERT_TRUE(button);
  EXPECT_TRUE(WinDestroyWindow(dlg));
  SWP swp;
  char text[8];
  for (HWND h : {(HWND)0xDEAD, dlg, button}) {
    SCOPED_TRACE(h);
    // Only WinSendMsg is checked for the PMERR_INVALID_HWND error id. The calls after it are
    // checked only for their failure results.
    EXPECT_EQ(WinSendMsg(h, WM_USER, 0, 0), nullptr);
    EXPECT_EQ(last_error(), PMERR_INVALID_HWND);
    EXPECT_FALSE(WinPostMsg(h, WM_USER, 0, 0));
    EXPECT_FALSE(WinSetWindowText(h, "x"));
    // The buffer is never filled before this call. Expecting "" afterwards therefore requires the
    // failing query to still write an empty string.
    EXPECT_EQ(WinQueryWindowText(h, sizeof text, text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_FALSE(WinQueryWindowPos(h, &swp));
    EXPECT_FALSE(WinSetWindowPos(h, HWND_TOP, 0, 0, 1, 1, SWP_SIZE));
    EXPECT_FALSE(WinEnableWindow(h, TRUE));
    EXPECT_FALSE(WinIsWindow(0, h));
    EXPECT_FALSE(WinDismissDlg(h, 1));
    // A second destroy of the same handle must fail instead of acting twice.
    EXPECT_FALSE(WinDestroyWindow(h));
    EXPECT_EQ(WinWindowFromID(h, kOk), 0u);
  }
}

// 999 is an id that no control in the template has. Lookups give 0, setters return FALSE, and
// sends return null.
TEST_F(PmErrors, UnknownControlIdsChangeNothing) {
  HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, kTestDialog, nullptr);
  EXPECT_EQ(WinWindowFromID(dlg, 999), 0u);
  EXPECT_FALSE(WinSetDlgItemText(dlg, 999, "x"));
  EXPECT_EQ(WinSendDlgItemMsg(dlg, 999, BM_QUERYCHECK, 0, 0), nullptr);
  // As the prompt does with a page that has no such button.
  EXPECT_FALSE(WinEnableWindow(WinWindowFromID(dlg, 999), FALSE));
  WinDestroyWindow(dlg);
}

// 4242 names no registered template. The dialog box returns DID_ERROR, cast because WinDlgBox
// returns ULONG. A pointer load with the same id gives 0.
TEST_F(PmErrors, MissingTemplateGivesDidError) {
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, 4242, nullptr), (ULONG)DID_ERROR);
  EXPECT_EQ(last_error(), PMERR_RESOURCE_NOT_FOUND);
  EXPECT_EQ(WinLoadPointer(HWND_DESKTOP, 0, 4242), 0u);
}

TEST_F(PmErrors, UnknownClassesAndSysValuesAreRefused) {
  EXPECT_EQ(WinCreateWindow(HWND_DESKTOP, "NoSuchClass", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 1, 0, 0), 0u);
  EXPECT_FALSE(WinRegisterClass(hab_, nullptr, WinDefWindowProc, 0, 0));
  // Only this call's error id is checked. The two refusals before it are checked only for their
  // results.
  EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, 9999), 0);
  EXPECT_EQ(last_error(), PMERR_PARAMETER_OUT_OF_RANGE);
  EXPECT_EQ(WinCreateMsgQueue(hab_, 0), 0u);  // one queue a thread
  EXPECT_EQ(last_error(), PMERR_MSG_QUEUE_ALREADY_EXISTS);
}

// Runs on a fresh thread that has an anchor but no queue. Both window calls must refuse with their
// error results, and WinGetMsg must return FALSE instead of blocking, so that join() returns.
TEST(PmNoQueue, ThreadWithoutQueueCannotShowWindows) {
  std::thread([] {
    WinInitialize(0);
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "text", nullptr, 0, MB_OK), (ULONG)MBID_ERROR);
    EXPECT_EQ(ERRORIDERROR(WinGetLastError(0)), PMERR_NO_MSG_QUEUE);
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, kTestDialog, nullptr), (ULONG)DID_ERROR);
    QMSG q;
    EXPECT_FALSE(WinGetMsg(0, &q, 0, 0, 0));
  }).join();
}

// An OS/2 2.x bitmap file: 64-byte info header, 8 bits per pixel.
std::vector<uint8_t> bitmap_file(uint32_t cx, uint32_t cy) {
  // Sizes the file for a 14-byte file header, a 64-byte info header and 256 four-byte palette
  // entries. Pixel rows are appended after these.
  std::vector<uint8_t> b(14 + 64 + 256 * 4);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (uint8_t)(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  // Each pixel row is padded to a multiple of 4 bytes, so cx 3 gives rows of 4 bytes.
  size_t row = (cx + 3) / 4 * 4;
  // The pixel data offset is written before any rows are pushed, so it is 14 + 64 + 1024 = 1102.
  put32(10, (uint32_t)b.size());
  put32(14, 64);
  put32(18, cx);
  put32(22, cy);
  b[26] = 1;
  b[28] = 8;
  for (int i = 0; i < 256; ++i) b[78 + 4 * i + 2] = (uint8_t)i;  // palette: red ramp
  for (uint32_t y = 0; y < cy; ++y)
    for (size_t x = 0; x < row; ++x) b.push_back(x < cx ? (uint8_t)(y * 16 + x) : 0);
  // The file size goes in last, after the rows: 1102 + 8 = 1110 for 3x2.
  put32(2, (uint32_t)b.size());
  return b;
}

TEST(PmBitmap, DecodesEightBitBottomUpAndRefusesBrokenFiles) {
  auto good = bitmap_file(3, 2);
  PmImage img;
  ASSERT_TRUE(pm_decode_bitmap(good.data(), good.size(), &img));
  EXPECT_EQ(img.width, 3);
  EXPECT_EQ(img.height, 2);
  // Output rows are top-down with 3 pixels each and no padding. Index 16 through the red ramp
  // gives red 0x10, which is 0x100000.
  EXPECT_EQ(img.pixels[0], 0x100000u);  // top row is the file's last: index 16
  // Pixel 5 is output row 1, column 2. It comes from the file's first row, index 2, giving red
  // 0x02.
  EXPECT_EQ(img.pixels[3 + 2], 0x020000u);
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
  } bad[] = {
      {"empty", {}},
      {"not BM", std::vector<uint8_t>(good.begin(), good.end())},
      {"truncated pixels", std::vector<uint8_t>(good.begin(), good.end() - 3)},
      {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
  };
  // The "not BM" case starts as an exact copy of the good file; its first byte is replaced only
  // here.
  bad[1].data[0] = 'X';
  for (auto& c : bad) EXPECT_FALSE(pm_decode_bitmap(c.data.data(), c.data.size(), &img)) << c.what;
  auto huge = bitmap_file(3, 2);
  // Sets the width to 0x7FFFFFFF, little-endian at offset 18, while the file size stays the same.
  // The pixel data the header claims then lies far beyond the data passed in.
  huge[18] = 0xFF, huge[19] = 0xFF, huge[20] = 0xFF, huge[21] = 0x7F;
  EXPECT_FALSE(pm_decode_bitmap(huge.data(), huge.size(), &img));
}

TEST(PmScriptParse, ActionsAndTheirErrors) {
  std::vector<PmAction> acts;
  std::string err;
  ASSERT_TRUE(pm_parse_script("# comment\n"
                              "dialog 329\n"
                              "click 371   # Next\n"
                              "check 361 on\n"
                              "text 367 D:\\APPS\\QRX\n"
                              "text 367 \"with \\\"quotes\\\" #x\"\n"
                              "select 368 1\n"
                              "box yes Do you wish\n"
                              "message 0x1000 3\n"
                              "click 258\n"
                              "enter 366 ..\n"
                              "window readme.txt\n"
                              "close\r\n",
                              &acts, &err))
      << err;
  // The action indices are: 0 dialog, 3 and 4 the two text lines, 6 box, 7 message, 9 enter.
  // Comments and the CR produce no extra actions.
  ASSERT_EQ(acts.size(), 12u);
  EXPECT_EQ(acts[0].kind, PmActKind::Dialog);
  EXPECT_EQ(acts[0].id, 329u);
  EXPECT_EQ(acts[0].line, 2);
  EXPECT_EQ(acts[3].text, "D:\\APPS\\QRX");
  EXPECT_EQ(acts[4].text, "with \"quotes\" #x");
  EXPECT_EQ(acts[6].word, "yes");
  EXPECT_EQ(acts[6].text, "Do you wish");
  EXPECT_EQ(acts[7].id, 0x1000u);
  EXPECT_EQ(acts[7].n, 3);
  EXPECT_EQ(acts[9].text, "..");

  struct Bad {
    const char* script;
    const char* error;
  } bad[] = {
      {"dialog\n", "line 1: dialog needs a template number"},
      {"\nclick x\n", "line 2: click needs a button id"},
      {"check 3 maybe\n", "line 1: check needs on or off"},
      {"box maybe\n", "line 1: box needs a button"},
      {"fly 3\n", "line 1: unknown action \"fly\""},
      {"close now\n", "line 1: unexpected \"now\""},
      {"message 0x1000 2\n", "line 1: message must be followed by the action to do"},
      {"message 0x1000 2\ndialog 3\n", "line 1: message must be followed by click"},
  };
  // rfind(error, 0) == 0 makes each expected message a prefix of err. The last case shows that a
  // message action reports its own line when the action after it is not a click.
  for (const Bad& b : bad) {
    // Clears the action list so that each bad script starts from an empty list.
    acts.clear();
    EXPECT_FALSE(pm_parse_script(b.script, &acts, &err)) << b.script;
    EXPECT_EQ(err.rfind(b.error, 0), 0u) << err;
  }
}

}  // namespace
