// Pages on the bare window model (no renderer): the layout step, Exit while
// the worker runs, and the text viewer.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "install_header.h"
#include "installer_state.h"
#include "layout_page.h"
#include "page_table.h"
#include "progress_pages.h"
#include "single_file.h"
#include "state.h"
#include "test_machine.h"
#include "text_viewer.h"
#include "wizard.h"
#include "wizard_templates.h"

namespace {
SWP position(HWND page, ULONG id) {
  SWP swp = {};
  WinQueryWindowPos(id ? WinWindowFromID(page, id) : page, &swp);
  return swp;
}

// A page loaded from its template with the wizard's dialog procedure.
HWND load_page(int32_t index) {
  register_wizard_resources();
  install_header.bitmap_width = 100;
  install_header.bitmap_height = 275;
  page_index = index;
  return WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, wizard_dialog_proc, NULLHANDLE,
                    static_cast<ULONG>(index + 330), nullptr);
}

class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    anchor_ = WinInitialize(0);
    queue_ = WinCreateMsgQueue(anchor_, 0);
    reset_wizard();
  }
  void TearDown() override {
    reset_wizard();
    WinDestroyMsgQueue(queue_);
    WinTerminate(anchor_);
  }
  TestMachine machine_;
  InstallerState state_;
  HAB anchor_ = 0;
  HMQ queue_ = 0;
};
}  // namespace

TEST_F(PageTest, LayoutPlacesTitleBodyAndPictureAroundTheHeaderSize) {
  const DLGDEF* ready = PmQueryDialog(TEMPLATE_READY);
  ASSERT_NE(ready, nullptr);
  // The template's own places, before the layout.
  const LONG title_x = PmDlgUnitsToPixelsX(189), title_cx = PmDlgUnitsToPixelsX(197);
  const LONG title_y = PmDlgUnitsToPixelsY(136), separator_y = PmDlgUnitsToPixelsY(19);
  const LONG next_x = PmDlgUnitsToPixelsX(321), exit_x = PmDlgUnitsToPixelsX(12);
  const LONG filler_y = PmDlgUnitsToPixelsY(26), filler_cy = PmDlgUnitsToPixelsY(33);
  const LONG upper_y = PmDlgUnitsToPixelsY(102);

  const HWND page = load_page(PAGE_READY);
  ASSERT_NE(page, 0u);
  const SWP frame = position(page, 0);
  const LONG title_bar = position(page, FID_TITLEBAR).cy;
  EXPECT_EQ(frame.cx, title_cx + 140);
  EXPECT_EQ(frame.cy, 275 + title_bar + separator_y + 55);
  EXPECT_EQ(frame.x, (WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) - frame.cx) / 2);
  EXPECT_EQ(frame.y, (WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) - frame.cy) / 2);
  EXPECT_TRUE(WinIsWindowVisible(page));

  const SWP title = position(page, ID_TITLE);
  EXPECT_EQ(title.x, 125);
  EXPECT_EQ(title.y, 275 + separator_y + 25);
  EXPECT_EQ(title.cy, 20);
  const SWP separator = position(page, ID_SEPARATOR);
  EXPECT_EQ(separator.x, 10);
  EXPECT_EQ(separator.cx, frame.cx - 20);

  const LONG dx = title_x - 125, delta = title.y - title_y;
  // Next keeps its distance from the title's left edge, Exit its place.
  EXPECT_EQ(position(page, ID_NEXT).x, next_x - dx);
  EXPECT_EQ(position(page, ID_EXIT).x, exit_x);
  // The filler stretches, what is above it moves with the title.
  const SWP filler = position(page, 358);
  EXPECT_EQ(filler.y, filler_y);
  EXPECT_EQ(filler.cy, filler_cy + delta);
  EXPECT_EQ(position(page, 356).y, upper_y + delta);
  // The frame shows the header's title, Back is enabled on the ready page.
  EXPECT_TRUE(WinIsWindowEnabled(WinWindowFromID(page, ID_BACK)));
  WinDestroyWindow(page);
}

TEST_F(PageTest, ExitDuringTheInstallationOnlyAsksTheWorkerToStop) {
  const HWND page = load_page(PAGE_READY);
  ASSERT_NE(page, 0u);
  worker_started = 1;
  install_state = INSTALL_RUNNING;
  WinSendMsg(page, WM_COMMAND, MPFROMSHORT(ID_EXIT), MPVOID);
  EXPECT_EQ(install_state, INSTALL_ABORTED);
  EXPECT_TRUE(WinIsWindowVisible(page));
  // A second Exit, and one while the worker makes its backup after a
  // completed extraction, leave the page alone as well.
  WinSendMsg(page, WM_COMMAND, MPFROMSHORT(ID_EXIT), MPVOID);
  install_state = INSTALL_DONE;
  WinSendMsg(page, WM_COMMAND, MPFROMSHORT(ID_EXIT), MPVOID);
  EXPECT_EQ(install_state, INSTALL_DONE);
  EXPECT_TRUE(WinIsWindowVisible(page));
  // Once the worker's end has been handled, Exit ends the wizard.
  install_done_handled = 1;
  WinSendMsg(page, WM_COMMAND, MPFROMSHORT(ID_EXIT), MPVOID);
  EXPECT_FALSE(WinIsWindowVisible(page));
  WinDestroyWindow(page);
}

#ifdef DEMO_INSTALLER
namespace {
bool viewer_closed = false;
MRESULT fake_page_proc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  if (message == WM_VIEWER_CLOSED) viewer_closed = true;
  return WinDefWindowProc(window, message, mp1, mp2);
}

// Handles what other threads send until `done` holds or five seconds passed.
template <typename Done>
bool pump_until(HAB anchor, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  QMSG message;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    while (WinPeekMsg(anchor, &message, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(anchor, &message);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}
}  // namespace

TEST_F(PageTest, ViewerShowsTheReadmeRemovesItsFileAndReportsItsEnd) {
  installer_file = std::fopen(DEMO_INSTALLER, "rb");
  if (!installer_file) GTEST_SKIP() << "demo installer not built: " << DEMO_INSTALLER;
  ASSERT_EQ(read_installer_header(), HEADER_LOADED);
  WinRegisterClass(anchor_, "TESTPAGE", fake_page_proc, 0, 0);
  page_window = WinCreateWindow(HWND_DESKTOP, "TESTPAGE", "", 0, 0, 0, 10, 10, 0, HWND_TOP, 1, nullptr, nullptr);
  viewer_closed = false;

  ASSERT_EQ(extract_single_file("readme.txt"), 0);
  const std::string folder = single_file_folder();
  ASSERT_TRUE(machine_.exists(folder + "\\readme.txt"));
  static char name[] = "readme.txt";
  ASSERT_NE(_beginthread(viewer_thread, nullptr, 32768, name), -1);

  // The file and the private folder go once the text is loaded, while the
  // window stays open.
  ASSERT_TRUE(pump_until(anchor_, [&] { return !machine_.exists(folder); }));
  HWND viewer = 0;
  ASSERT_TRUE(pump_until(anchor_, [&] {
    viewer = WinQueryActiveWindow(HWND_DESKTOP);
    char title[32] = "";
    return viewer && WinQueryWindowText(viewer, sizeof title, title) > 0 && std::string(title) == "readme.txt";
  }));
  const HWND mle = WinWindowFromID(viewer, VIEWER_MLE_ID);
  ASSERT_NE(mle, 0u);
  EXPECT_GT(WinQueryWindowTextLength(mle), 100);
  EXPECT_FALSE(viewer_closed);

  WinPostMsg(viewer, WM_CLOSE, MPVOID, MPVOID);
  EXPECT_TRUE(pump_until(anchor_, [] { return viewer_closed; }));
  std::fclose(installer_file);
  installer_file = nullptr;
  release_installer_header();
  WinDestroyWindow(page_window);
  page_window = 0;
}
#endif
