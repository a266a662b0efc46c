// The FLTK renderer: real windows for the window model, drawn only on the
// main thread while it waits for messages. Other threads change the model and
// wake the main thread; input becomes PM messages posted to the owner thread.
#include <FL/Fl.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/x.H>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "fltk_widgets.h"
#include "pm_exit.h"
#include "pm_internal.h"
#include "pm_script.h"

namespace {

std::map<HWND, PmTopWindow*>* tops = nullptr;  // main thread only
std::atomic<bool> awake_pending{false};
std::atomic<bool> started{false};
std::atomic<bool> parking{false};
// Held by the main thread whenever it is inside FLTK; an exiting thread takes
// it for good so that FLTK is never used while the process winds down.
// Locks are taken in one order only: this one, FLTK's (Fl::lock), the
// window model's. FLTK's lock is held only inside FLTK, never while the
// main thread runs PM code that takes the model's lock on its own.
std::mutex* render_lock = new std::mutex;

bool on_main() { return pm_gettid() == getpid(); }

// Model geometry of a frame's content area (inside border and title bar).
void content_of(const PmWindow* f, int* border, int* top) {
  *border = pm_frame_border(f);
  *top = f->cy - *border;
  for (HWND c : f->children) {
    PmWindow* t = pm_find_locked(c);
    if (t && t->id == FID_TITLEBAR) *top = t->y;
  }
}

void sync_window_locked(PmWindow* f, PmTopWindow*& tw) {
  int border, top;
  content_of(f, &border, &top);
  int w = std::max(1, (int)f->cx - 2 * border), h = std::max(1, top - border);
  int x = f->x + border, y = pm().screen_cy - (f->y + top);
  if (!tw) {
    tw = new PmTopWindow(f->hwnd, w, h);
    tw->end();
    tw->is_msgbox = f->is_msgbox;
    if (f->box) {
      tw->box_style = f->box->style;
      if (f->box->style & MB_SYSTEMMODAL) tw->set_modal();
    }
  }
  if (tw->version != f->version) {
    tw->version = f->version;
    tw->focus = f->focus;
    tw->top = top;
    tw->border = border;
    tw->title = f->cy - border - top;
    if (((f->style & FS_SIZEBORDER) || (f->frame_flags & FCF_SIZEBORDER)) && !tw->sizeable) {
      tw->sizeable = true;
      tw->size_range(40, 20);  // the window manager may size it; the model places the controls
    }
    tw->label_text = pm_fltk_utf8(f->text);
    tw->label(tw->label_text.c_str());
    // The window icon (WM_SETICON); the window manager takes it when shown.
    if (f->icon != tw->icon_shown) {
      tw->icon_shown = f->icon;
      if (Fl_RGB_Image* img = pm_fltk_pointer_image(f->icon)) tw->icon(img);
    }
    if (tw->x() != x || tw->y() != y || tw->w() != w || tw->h() != h) tw->place(x, y, w, h);
  }
  // Controls: create, update, drop.
  std::map<HWND, bool> alive;
  for (HWND c : f->children) {
    PmWindow* cw = pm_find_locked(c);
    if (!cw || cw->kind == PmKind::TitleBar) continue;
    alive[c] = true;
    int cx = cw->x - border, cy = top - (cw->y + cw->cy);
    auto it = tw->controls.find(c);
    if (it == tw->controls.end()) {
      Fl_Widget* wd = pm_fltk_make_widget(cw, cx, cy, cw->cx, cw->cy);
      if (!wd) continue;
      tw->add(wd);
      it = tw->controls.emplace(c, wd).first;
      tw->control_versions[c] = ~0u;
    }
    if (tw->control_versions[c] != cw->version) {
      tw->control_versions[c] = cw->version;
      pm_fltk_update_widget(it->second, cw, cx, cy, cw->cx, cw->cy);
    }
  }
  for (auto it = tw->controls.begin(); it != tw->controls.end();) {
    if (alive.count(it->first)) {
      ++it;
      continue;
    }
    tw->remove(it->second);
    Fl::delete_widget(it->second);
    tw->control_versions.erase(it->first);
    it = tw->controls.erase(it);
  }
  tw->redraw();
}

// Brings the FLTK windows in line with the model.
void sync_all() {
  PmLock lk(pm().lock);
  std::map<HWND, bool> wanted;
  // Bottom first, so that showing raises them in the model's order.
  for (auto z = pm().zorder.rbegin(); z != pm().zorder.rend(); ++z) {
    PmWindow* f = pm_find_locked(*z);
    if (!f || f->kind != PmKind::Frame || !f->visible || f->dismissed) continue;
    wanted[*z] = true;
    PmTopWindow*& tw = (*tops)[*z];
    bool fresh = tw == nullptr;
    sync_window_locked(f, tw);
    if (fresh) tw->show();
  }
  PmWindow* active = pm_active_locked();
  for (auto it = tops->begin(); it != tops->end();) {
    if (wanted.count(it->first)) {
      ++it;
      continue;
    }
    it->second->hide();
    Fl::delete_widget(it->second);
    it = tops->erase(it);
  }
  static HWND last_active = 0;
  if (active && active->hwnd != last_active && tops->count(active->hwnd)) {
    last_active = active->hwnd;
    (*tops)[active->hwnd]->show();  // raises it
  }
  if (active && tops->count(active->hwnd)) pm_fltk_apply_focus((*tops)[active->hwnd]);
}

[[noreturn]] void park() {
  // The process is ending on another thread: stay out of FLTK until it has.
  for (;;) pause();
}

}  // namespace

bool pm_fltk_start() {
  if (started || !on_main()) return started;
  // Not while another thread ends the process (it has stopped FLTK).
  if (parking) park();
  std::unique_lock<std::mutex> rl(*render_lock);
  if (parking) {
    rl.unlock();
    park();
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    const char* display = getenv("DISPLAY");
    pm_exit_no_display(std::string("Cannot open the X display \"") + (display ? display : "") +
                       "\" for the installer's windows.\n"
                       "Set DISPLAY to a running X server, or OS2_PM_SCRIPT=FILE to play a response file.");
  }
  fl_open_display(d);
  tops = new std::map<HWND, PmTopWindow*>;
  Fl::lock();  // enables Fl::awake from other threads; released below
  Fl::scheme("none");
  Fl::background(204, 204, 204);
  Fl::visible_focus(1);
  pm_fltk_fonts();
  pm_fltk_keys_start();
  {
    PmLock lk(pm().lock);
    pm().screen_cx = Fl::w();
    pm().screen_cy = Fl::h();
  }
  started = true;
  Fl::unlock();
  return true;
}

void pm_fltk_awake() {
  if (!started || on_main()) return;
  // One wake-up at a time: the pipe behind Fl::awake must never fill.
  if (!awake_pending.exchange(true)) Fl::awake((void*)nullptr);
}

void pm_fltk_wait() {
  // Parking comes first: an exiting thread marks FLTK stopped, which must
  // not read as "not started yet".
  if (parking) park();
  if (!started) {
    pm_fltk_start();
    if (!started) return;
  }
  std::unique_lock<std::mutex> rl(*render_lock);
  if (parking) {
    rl.unlock();
    park();
  }
  Fl::lock();
  awake_pending = false;
  sync_all();
  Fl::wait(1e20);
  awake_pending = false;
  sync_all();
  Fl::unlock();
}

void pm_fltk_stop() {
  if (!started) return;
  if (on_main()) {
    started = false;  // no more wake-ups while FLTK winds down
    return;
  }
  parking = true;
  Fl::awake((void*)nullptr);
  render_lock->lock();  // kept: the main thread stays out of FLTK from now on
  started = false;
}
