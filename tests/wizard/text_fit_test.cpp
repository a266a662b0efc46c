// Every static text of every page, of the overwrite question and of the
// program's message boxes shows whole in a real window: its text, wrapped
// in the face that draws it, fits its rectangle, and no control lies under
// the title bar. Runs under Xvfb (font metrics need a display) and keeps a
// screenshot of each window in the build's screenshots folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "display_check.h"
#include "layout_page.h"
#include "licence_page.h"
#include "page_table.h"
#include "pm_internal.h"
#include "progress_pages.h"
#include "prompt_269.h"
#include "text_layout.h"
#include "text_viewer.h"
#include "wizard.h"
#include "wizard_templates.h"
#include "xvfb.h"

// The toolkit last: its X11 headers define names such as None and Window.
#include <FL/fl_draw.H>

#include "fltk_widgets.h"

namespace {
using namespace std::chrono_literals;
using namespace xvfb_support;

// What a static text control shows, copied from the model.
struct Shown {
  ULONG id;
  std::string text, font;
  ULONG style;
  LONG x, y, cx, cy;
};

struct ShownWindow {
  LONG cx, content_top;  // content top: below the title bar, model y
  std::vector<Shown> texts;
};

ShownWindow shown_in(HWND frame) {
  ShownWindow out{};
  PmLock lk(pm().lock);
  PmWindow* f = pm_find_locked(frame);
  if (!f) return out;
  out.cx = f->cx;
  out.content_top = f->cy - pm_frame_border(f);
  for (HWND c : f->children)
    if (PmWindow* t = pm_find_locked(c); t && t->id == FID_TITLEBAR) out.content_top = t->y;
  for (HWND c : f->children) {
    PmWindow* t = pm_find_locked(c);
    if (!t || t->kind != PmKind::Static || (t->style & 0x7F) != SS_TEXT || !t->visible) continue;
    out.texts.push_back({t->id, t->text, t->font, t->style, t->x, t->y, t->cx, t->cy});
  }
  return out;
}

// Faults of one window, one line each; empty when everything fits.
std::string faults_of(const std::string& what, const ShownWindow& w) {
  std::string faults;
  for (const Shown& s : w.texts) {
    const std::string at = what + " control " + std::to_string(s.id) + ": ";
    if (s.y + s.cy > w.content_top)
      faults += at + "reaches " + std::to_string(s.y + s.cy - w.content_top) + " pixels under the title bar\n";
    if (s.x < 0 || s.x + s.cx > w.cx) faults += at + "lies outside the frame\n";
    const auto lines = pm_fltk_text_lines(s.font, s.style, s.text, s.cx);
    const int needed = (int)lines.size() * pm_font_metrics(s.font).line_spacing;
    if (needed > s.cy)
      faults += at + std::to_string(lines.size()) + " lines need " + std::to_string(needed) + " pixels, it has " +
                std::to_string(s.cy) + "; last line \"" + (lines.empty() ? "" : lines.back()) + "\"\n";
    for (const std::string& line : lines) {
      int face, size;
      pm_fltk_font(s.font, &face, &size);
      fl_font(face, size);
      const int width = (int)fl_width(pm_fltk_utf8(line).c_str());
      if (width > s.cx) faults += at + "line \"" + line + "\" is " + std::to_string(width) + " pixels wide\n";
    }
  }
  return faults;
}

void screenshot(const std::string& display, const std::string& name) {
  std::filesystem::create_directories(SCREENSHOTS);
  const std::string file = std::string(SCREENSHOTS) + "/" + name + ".png";
  std::system(("DISPLAY=" + display + " timeout 10 import -window root " + file + " 2>/dev/null").c_str());
}

// While the main thread shows the window, another thread waits for it to be
// drawn, takes the screenshot, copies what it shows and closes it.
ShownWindow show_and_close(const std::string& display, const std::string& name, ULONG close_with,
                      const std::function<void()>& show) {
  ShownWindow seen{};
  std::thread person([&] {
    HWND active = 0;
    for (int i = 0; i < 400 && !(active = WinQueryActiveWindow(HWND_DESKTOP)); ++i) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(400ms);  // drawn by then
    screenshot(display, name);
    seen = shown_in(active);
    WinPostMsg(active, WM_COMMAND, MPFROMSHORT(close_with), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
  });
  show();
  person.join();
  return seen;
}

ULONG g_filler = 0;
bool g_page = false;
std::string g_prompt_text;

MRESULT check_proc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG) {
    if (g_page) layout_page_with(dlg, 100, 275, g_filler);
    if (!g_prompt_text.empty()) WinSetDlgItemText(dlg, 270, g_prompt_text.c_str());
    return 0;
  }
  return WinDefDlgProc(dlg, msg, mp1, mp2);
}

class TextFit : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have("Xvfb") || !have("import")) GTEST_SKIP() << "Xvfb or ImageMagick's import is not installed";
    ASSERT_TRUE(x_.start()) << "Xvfb did not start";
    setenv("DISPLAY", x_.display().c_str(), 1);
    setenv("OS2_PM", "fltk", 1);
    anchor_ = WinInitialize(0);
    queue_ = WinCreateMsgQueue(anchor_, 0);
    register_wizard_resources();
  }
  void TearDown() override {
    if (queue_) WinDestroyMsgQueue(queue_);
  }
  Xvfb x_;
  HAB anchor_ = 0;
  HMQ queue_ = 0;
};

}  // namespace

TEST_F(TextFit, EveryPageAndTheOverwriteQuestionShowTheirTextsWhole) {
  std::string faults;
  for (int32_t index : {-1, 0, 1, 6, 7, 8, 9, 10, 11}) {
    const WizardPage* page = find_page(index);
    ASSERT_NE(page, nullptr) << index;
    g_page = true;
    g_filler = page->filler_id;
    const std::string name = "text-" + std::to_string(page->template_id);
    const ShownWindow w = show_and_close(x_.display(), name, DID_OK, [&] {
      const HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, check_proc, NULLHANDLE, page->template_id, nullptr);
      ASSERT_NE(dlg, 0u) << page->template_id;
      // The welcome title as the page shows it.
      if (index == PAGE_WELCOME) WinSetDlgItemText(dlg, ID_TITLE, "Welcome to Veltrona Brightline 7.0.0");
      WinProcessDlg(dlg);
      WinDestroyWindow(dlg);
    });
    EXPECT_FALSE(w.texts.empty()) << name;
    faults += faults_of(name, w);
  }
  // The overwrite question with a name as long as the demo's longest.
  g_page = false;
  if (!PmQueryDialog(prompt_template.id)) PmRegisterDialog(&prompt_template);
  g_prompt_text = "File \"C:\\QRX\\OS2\\DRIVERS\\PALORIN\\GRAPHICS.VDX\" has a newer modification time. Overwrite?";
  const ShownWindow prompt = show_and_close(x_.display(), "text-269", 267, [&] {
    WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, check_proc, NULLHANDLE, prompt_template.id, nullptr);
  });
  g_prompt_text.clear();
  EXPECT_EQ(prompt.texts.size(), 1u);
  faults += faults_of("text-269", prompt);
  EXPECT_EQ(faults, "");
}

TEST_F(TextFit, EveryMessageBoxShowsItsTextWhole) {
  char mle_error[64];
  std::snprintf(mle_error, sizeof mle_error, MLE_ERROR_MESSAGE, 4294967295ul);
  const std::string texts[] = {
      NO_PCI_DISPLAY_MESSAGE,
      UNSUPPORTED_DISPLAY_MESSAGE,
      DESTINATION_MESSAGE,
      LICENCE_NOT_AGREED_MESSAGE,
      DELETE_QUESTION,
      mle_error,
      "Error 5 while attempting to run SETUP.CMD! Please run \"setup qrx\" from the disk directory manually.",
      "Could not create destination file \"D:\\A-FOLDER-NAME-WITHOUT-ANY-BLANK-IN-IT-LONGER-THAN-A-LINE\\"
      "ANOTHER-ONE\\GRAPHICS.VDX\".",
      "\nUser break\n",
      "CRC check error!",
  };
  std::string faults;
  int n = 0;
  for (const std::string& text : texts) {
    const std::string name = "box-" + std::to_string(++n);
    const ULONG style = text == DELETE_QUESTION ? MB_YESNO | MB_QUERY : MB_OK | MB_ERROR | MB_SYSTEMMODAL;
    const ShownWindow w = show_and_close(x_.display(), name, text == DELETE_QUESTION ? MBID_NO : MBID_OK, [&] {
      WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text.c_str(), "Veltrona Brightline Installation", 0, style);
    });
    ASSERT_EQ(w.texts.size(), 1u) << name;
    EXPECT_EQ(w.texts[0].text, text);
    faults += faults_of(name, w);
  }
  EXPECT_EQ(faults, "");
}
