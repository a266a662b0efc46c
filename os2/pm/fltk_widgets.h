// FLTK widgets that show the window model's controls with an OS/2 Warp 4
// look. They draw from copies taken while syncing with the model and turn a
// person's input into PM messages posted to the control's own thread.
#pragma once

#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Widget.H>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pm_internal.h"

// What the widget of a control adds to FLTK's: the control it shows, how it
// takes the model's state of its own kind, and which keys it handles itself
// (editing, scrolling, opening a list). Every other key becomes WM_CHAR for
// the window model.
class PmControlView {
 public:
  explicit PmControlView(HWND h) : hwnd(h) {}
  virtual ~PmControlView() = default;
  // Copies what the control of this kind shows; called with the model's lock.
  virtual void sync(const PmWindow* w) = 0;
  virtual bool keeps_key(int /*key*/, int /*state*/) const { return false; }
  HWND hwnd;
};

// One top-level window (dialog, message box, standard window) and the
// widgets of its controls.
class PmTopWindow : public Fl_Double_Window {
 public:
  PmTopWindow(HWND hwnd, int w, int h);
  void draw() override;
  // A size or place the window manager gives goes to the frame's thread.
  void resize(int x, int y, int w, int h) override;
  // Sets the window to the model's place without telling the model.
  void place(int x, int y, int w, int h);

  HWND hwnd;
  bool is_msgbox = false;
  ULONG box_style = 0;
  std::string label_text;
  ULONG version = ~0u;
  HPOINTER icon_shown = 0;
  int top = 0;  // model y of the content's top edge (frame cy - border - title bar)
  int border = 0;
  int title = 0;             // title bar height
  bool sizeable = false;     // FCF_SIZEBORDER: the person may size it
  bool placing = false;      // inside place()
  std::map<HWND, Fl_Widget*> controls;
  std::map<HWND, ULONG> control_versions;
  HWND focus = 0;  // the model's focus control as last synced, 0 = the window
};

// Installs the event hook that turns keys into WM_CHAR and keeps FLTK's focus
// on the model's focus control.
void pm_fltk_keys_start();
// The model's focus moved (or the window was synced): FLTK's focus follows
// when tw is the active window.
void pm_fltk_apply_focus(PmTopWindow* tw);

// Creates the widget for a model control, or null for kinds drawn by the
// window itself (title bar).
Fl_Widget* pm_fltk_make_widget(const PmWindow* w, int x, int y, int cx, int cy);
// Copies the model's state into the widget: geometry, visibility and
// enabling here, the rest by the widget's own sync.
void pm_fltk_update_widget(Fl_Widget* widget, const PmWindow* w, int x, int y, int cx, int cy);
class Fl_RGB_Image;
// The picture of a pointer handle (WinLoadPointer), or null.
Fl_RGB_Image* pm_fltk_pointer_image(HPOINTER p);
// Sets up the fonts that stand in for OS/2's.
void pm_fltk_fonts();
// FLTK font and pixel size for an OS/2 font name such as "9.WarpSans Bold".
void pm_fltk_font(const std::string& name, int* face, int* size);
// The lines a static text control (font, DT_* style, text in code page
// 850) shows in `width` pixels, measured in the face that draws them.
// Needs the display (main thread).
std::vector<std::string> pm_fltk_text_lines(const std::string& font, ULONG style, const std::string& cp850,
                                            int width);
// Text in the system code page (850) as UTF-8 for FLTK.
std::string pm_fltk_utf8(const std::string& cp850);
