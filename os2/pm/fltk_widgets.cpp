// The widgets of the FLTK renderer, one class per kind of control.
#include "fltk_widgets.h"

#include <FL/Fl.H>
#include <FL/fl_ask.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Text_Display.H>
#include <FL/fl_draw.H>

#include <climits>
#include <cstring>
#include <tuple>
#include <vector>

#include "cp850.h"
#include "pm_resources.h"
#include "text_layout.h"

namespace {

// The Warp 4 palette.
const Fl_Color kFace = fl_rgb_color(204, 204, 204);
const Fl_Color kRibbon = fl_rgb_color(0, 128, 128);

void post(HWND h, ULONG msg, MPARAM mp1 = 0) { WinPostMsg(h, msg, mp1, 0); }

// A dotted ring inside a sunken box, for widgets FLTK draws no focus on.
void focus_ring(Fl_Widget* w) {
  fl_color(FL_BLACK);
  fl_line_style(FL_DOT);
  fl_rect(w->x() + 2, w->y() + 2, w->w() - 4, w->h() - 4);
  fl_line_style(0);
}

// The model window's font as the text font of its widget (an entry field,
// a combination box, a container's list, a multi-line entry field).
template <typename Widget>
void use_text_font(Widget& widget, const PmWindow* w) {
  int face = 0, size = 0;
  pm_fltk_font(w->font, &face, &size);
  widget.textfont(face);
  widget.textsize(size);
}

// Images decoded from bitmap and pointer resources, kept for the run.
Fl_RGB_Image* resource_image(ULONG type, ULONG id) {
  static std::map<std::pair<ULONG, ULONG>, Fl_RGB_Image*> cache;
  auto key = std::make_pair(type, id);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  const void* data;
  ULONG size;
  PmImage img;
  Fl_RGB_Image* out = nullptr;
  if (pm_find_resource(type, id, &data, &size) && pm_decode_bitmap(data, size, &img)) {
    const bool pointer = type == RT_POINTER;
    const int depth = pointer ? 4 : 3;
    auto* bytes = new uchar[(size_t)img.width * img.height * depth];
    // A pointer's bottom-left colour is its transparent one.
    uint32_t clear = img.pixels[(size_t)(img.height - 1) * img.width];
    for (size_t i = 0; i < img.pixels.size(); ++i) {
      uint32_t p = img.pixels[i];
      bytes[i * depth] = (uchar)(p >> 16);
      bytes[i * depth + 1] = (uchar)(p >> 8);
      bytes[i * depth + 2] = (uchar)p;
      if (pointer) bytes[i * depth + 3] = p == clear ? 0 : 255;
    }
    out = new Fl_RGB_Image(bytes, img.width, img.height, depth);
    out->alloc_array = 1;
  }
  cache[key] = out;
  return out;
}

// A pointer at the container's icon size (CM_SETCNRINFO), kept for the run.
Fl_RGB_Image* scaled_icon(ULONG id, SIZEL size) {
  Fl_RGB_Image* img = resource_image(RT_POINTER, id);
  if (!img || size.cx <= 0 || size.cy <= 0 || (size.cx == img->w() && size.cy == img->h())) return img;
  static std::map<std::tuple<ULONG, LONG, LONG>, Fl_RGB_Image*> cache;
  auto key = std::make_tuple(id, size.cx, size.cy);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  auto* scaled = static_cast<Fl_RGB_Image*>(img->copy(size.cx, size.cy));
  cache[key] = scaled;
  return scaled;
}

// Static text, group box and bitmap.
class StaticWidget : public Fl_Widget, public PmControlView {
 public:
  StaticWidget(HWND hwnd, int x, int y, int w, int h) : Fl_Widget(x, y, w, h), PmControlView(hwnd) {}
  void sync(const PmWindow* w) override {
    text = pm_fltk_utf8(w->text);
    raw = w->text;
    font = w->font;
    style = w->style;
    active = w->enabled;
    if ((w->style & 0x7F) == SS_BITMAP || (w->style & 0x7F) == SS_ICON) {
      ULONG id = (w->text.size() > 1 && w->text[0] == '#') ? (ULONG)atol(w->text.c_str() + 1) : w->id;
      image = resource_image((w->style & 0x7F) == SS_ICON ? RT_POINTER : RT_BITMAP, id);
    }
  }
  void draw() override {
    fl_push_clip(x(), y(), w(), h());
    fl_color(kFace);
    fl_rectf(x(), y(), w(), h());
    int face, size;
    pm_fltk_font(font, &face, &size);
    fl_font(face, size);
    switch (style & 0x7F) {
      case SS_GROUPBOX: {
        // A low group box is a separator line; a text sits in the top edge.
        int top = text.empty() ? y() : y() + size / 2;
        if (h() <= 8) top = y() + h() / 2 - 1;
        fl_draw_box(FL_ENGRAVED_FRAME, x(), top, w(), std::max(2, y() + h() - top), kFace);
        if (!text.empty()) {
          int tw = (int)fl_width(text.c_str()) + 4;
          fl_color(kFace);
          fl_rectf(x() + 6, y(), tw, size + 2);
          fl_color(FL_BLACK);
          fl_draw(text.c_str(), x() + 8, y() + size);
        }
        break;
      }
      case SS_BITMAP:
      case SS_ICON:
        if (image) image->draw(x(), y() + h() - image->h());  // anchored at the lower left, as PM draws it
        break;
      default: {
        // Lines set as the stand-in font's metrics say, so that what fits
        // by the check fits on the screen.
        const PmFontMetrics m = pm_font_metrics(font);
        const std::vector<std::string> lines = pm_fltk_text_lines(font, style, raw, w());
        int top = y();
        const int height = (int)lines.size() * m.line_spacing;
        if (style & DT_VCENTER)
          top = y() + (h() - height) / 2;
        else if (style & DT_BOTTOM)
          top = y() + h() - height;
        fl_color(active ? FL_BLACK : fl_inactive(FL_BLACK));
        for (const std::string& cp850 : lines) {
          const std::string line = pm_fltk_utf8(cp850);
          const int lw = (int)fl_width(line.c_str());
          int left = x();
          if (style & DT_CENTER)
            left = x() + (w() - lw) / 2;
          else if (style & DT_RIGHT)
            left = x() + w() - lw;
          fl_draw(line.c_str(), left, top + m.line_spacing - fl_descent());
          top += m.line_spacing;
        }
      }
    }
    fl_pop_clip();
  }
  std::string text, raw, font;  // text as UTF-8 and as the model holds it
  ULONG style = 0;
  bool active = true;
  Fl_RGB_Image* image = nullptr;
};

// Push button: a click is posted to the button's thread.
class PushWidget : public Fl_Button, public PmControlView {
 public:
  PushWidget(HWND h, int x, int y, int w, int hh) : Fl_Button(x, y, w, hh), PmControlView(h) {
    callback([](Fl_Widget*, void* p) { post(((PushWidget*)p)->hwnd, PMI_CLICK); }, this);
    box(FL_UP_BOX);
    down_box(FL_DOWN_BOX);
    color(kFace);
  }
  void sync(const PmWindow* w) override {
    copy_label(pm_fltk_utf8(w->text).c_str());
    align(FL_ALIGN_INSIDE | FL_ALIGN_CENTER);
    is_default = (w->style & BS_DEFAULT) != 0;
  }
  void draw() override {
    Fl_Button::draw();
    // The button Enter pushes wears the default border: the focused push
    // button, or the default one while the focus is elsewhere.
    auto* focused = dynamic_cast<PushWidget*>(Fl::focus());
    bool enter_pushes = focused && focused->window() == window() ? focused == this : is_default;
    if (enter_pushes) fl_draw_box(FL_BORDER_FRAME, x(), y(), w(), h(), FL_BLACK);
  }
  bool is_default = false;
};

// Check boxes and radio buttons keep the model's state: a click only asks.
template <typename Base>
class ChoiceButton : public Base, public PmControlView {
 public:
  ChoiceButton(HWND h, int x, int y, int w, int hh) : Base(x, y, w, hh), PmControlView(h) {
    Base::color(kFace);
    Base::selection_color(FL_BLACK);
  }
  void sync(const PmWindow* w) override {
    Base::copy_label(pm_fltk_utf8(w->text).c_str());
    Base::align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    Base::value(w->check != 0);
  }
  int handle(int e) override {
    switch (e) {
      case FL_PUSH:
        if (Fl::visible_focus()) Fl::focus(this);
        return 1;
      case FL_RELEASE:
        if (Fl::event_inside(this)) post(hwnd, PMI_CLICK);
        return 1;
      default:
        return Base::handle(e);
    }
  }
};

class EntryWidget : public Fl_Input, public PmControlView {
 public:
  EntryWidget(HWND h, int x, int y, int w, int hh) : Fl_Input(x, y, w, hh), PmControlView(h) {
    when(FL_WHEN_CHANGED);
    callback([](Fl_Widget* w, void*) { ((EntryWidget*)w)->typed(); });
    box(FL_DOWN_BOX);
  }
  void sync(const PmWindow* w) override {
    use_text_font(*this, w);
    // The limit counts code page 850 characters, up to three UTF-8 bytes
    // each; typed() holds the text to it.
    limit = w->text_limit;
    maximum_size((int)w->text_limit * 3);
    // Only the program's own changes are copied: typing is not undone by
    // the model catching up.
    if (w->text != last_model) {
      last_model = w->text;
      const std::string text = pm_fltk_utf8(w->text);
      if (text != value()) value(text.c_str());
      accepted = text;
    }
  }
  // Editing keys stay in the field.
  bool keeps_key(int key, int) const override {
    return key == ' ' || key == FL_Left || key == FL_Right || key == FL_Home || key == FL_End;
  }
  // Typed text reaches the model in code page 850. A character it cannot
  // hold, or one beyond the text limit, is refused with a beep and the text
  // stays as it was.
  void typed() {
    std::string cp850;
    if (!utf8_to_cp850(value(), &cp850) || cp850.size() > limit) {
      fl_beep();
      const int at = std::min(position(), (int)accepted.size());
      value(accepted.c_str());
      position(at);
      return;
    }
    accepted = value();
    pm_input_text(hwnd, cp850);
  }
  size_t limit = 32;
  std::string accepted;  // the text last passed on, UTF-8
  std::string last_model = "\x01";
};

class ComboWidget : public Fl_Choice, public PmControlView {
 public:
  ComboWidget(HWND h, int x, int y, int w, int hh) : Fl_Choice(x, y, w, hh), PmControlView(h) {
    callback([](Fl_Widget* w, void*) {
      auto* c = (ComboWidget*)w;
      post(c->hwnd, PMI_SELECT, MPFROMLONG((ULONG)c->value()));
    });
    box(FL_DOWN_BOX);
    down_box(FL_UP_BOX);
    color(FL_WHITE);
  }
  void sync(const PmWindow* w) override {
    use_text_font(*this, w);
    if (items != w->items) {
      items = w->items;
      clear();
      for (const auto& item : w->items) {
        // Menu paths treat '/' and '&' specially; add them as plain labels.
        int i = add("x");
        replace(i, pm_fltk_utf8(item).c_str());
      }
    }
    if (w->selection >= 0 && w->selection < (LONG)w->items.size())
      value((int)w->selection);
    else
      value(-1);
  }
  // Space and Alt+Down open the list; Up and Down are the control's own
  // (they move the selection in the model).
  bool keeps_key(int key, int state) const override {
    return (key == ' ' && !(state & FL_ALT)) || (key == FL_Down && (state & FL_ALT));
  }
  int handle(int e) override {
    if (e == FL_KEYBOARD && Fl::event_key() == FL_Down && (Fl::event_state() & FL_ALT)) {
      if (const Fl_Menu_Item* v = menu() ? menu()->pulldown(x(), y(), w(), h(), mvalue(), this) : nullptr) picked(v);
      return 1;
    }
    return Fl_Choice::handle(e);
  }
  std::vector<std::string> items;
};

// The container's detail view: one line per record, icon and name.
class ContainerWidget : public Fl_Hold_Browser, public PmControlView {
 public:
  ContainerWidget(HWND h, int x, int y, int w, int hh) : Fl_Hold_Browser(x, y, w, hh), PmControlView(h) {
    when(FL_WHEN_CHANGED | FL_WHEN_NOT_CHANGED | FL_WHEN_ENTER_KEY);  // ENTER_KEY: double clicks
    callback([](Fl_Widget* w, void*) {
      auto* c = (ContainerWidget*)w;
      // FLTK tells of a double click when the button is released: open the
      // record (or empty space). A single click selects.
      if (Fl::event() == FL_RELEASE && Fl::event_clicks())
        post(c->hwnd, PMI_ENTER, MPFROMLONG((ULONG)(c->value() - 1)));
      else if (c->value() > 0)
        post(c->hwnd, PMI_SELECT, MPFROMLONG((ULONG)(c->value() - 1)));
    });
    box(FL_DOWN_BOX);
    color(FL_WHITE);
  }
  void sync(const PmWindow* w) override {
    use_text_font(*this, w);
    std::vector<std::string> shown;
    for (const auto& row : w->cnr->rows) {
      std::string name = row.name;
      for (const auto& cell : row.cells)
        if (!cell.empty()) name = cell;
      shown.push_back("@." + pm_fltk_utf8(name));
    }
    // Icons at the size set for the container, or mini icons in a CV_MINI view.
    SIZEL icon_size = w->cnr->info.slBitmapOrIcon;
    if (icon_size.cx <= 0 && (w->cnr->info.flWindowAttr & CV_MINI)) icon_size = SIZEL{16, 16};
    if (shown != lines) {
      lines = shown;
      clear();
      for (size_t i = 0; i < lines.size(); ++i) {
        add(lines[i].c_str());
        HPOINTER icon = w->cnr->rows[i].icon;
        if (icon >= kPmPointerBase)
          if (Fl_RGB_Image* img = scaled_icon(icon - kPmPointerBase, icon_size)) this->icon((int)i + 1, img);
      }
    }
    if (w->cnr->selected >= 0) value((int)w->cnr->selected + 1);
  }
  void draw() override {
    Fl_Hold_Browser::draw();
    // FLTK rings the selected row; with none the whole list shows the focus.
    if (Fl::focus() == this && value() == 0) focus_ring(this);
  }
  std::vector<std::string> lines;
};

// Read-only slider: a sunken shaft, the ribbon up to the arm, the arm, ticks.
class SliderWidget : public Fl_Widget, public PmControlView {
 public:
  SliderWidget(HWND hwnd, int x, int y, int w, int h) : Fl_Widget(x, y, w, h), PmControlView(hwnd) {}
  void sync(const PmWindow* w) override {
    length = pm_slider_length(w);
    arm = w->arm;
    ribbon = (w->style & SLS_RIBBONSTRIP) != 0;
    ticks = w->slider.usScale1Increments;
    spacing = w->slider.usScale1Spacing;
  }
  void draw() override {
    fl_color(kFace);
    fl_rectf(x(), y(), w(), h());
    int sx = x() + 6, sy = y() + h() / 2 - 3;
    fl_draw_box(FL_DOWN_BOX, sx - 2, sy, length + 4, 7, FL_WHITE);
    int pos = std::max(0, std::min(arm, length - 1));
    if (ribbon && pos > 0) {
      fl_color(kRibbon);
      fl_rectf(sx, sy + 2, pos, 3);
    }
    fl_draw_box(FL_UP_BOX, sx + pos - 4, y() + 1, 9, h() - 2, kFace);
    if (ticks > 1 && spacing > 0) {
      fl_color(FL_BLACK);
      for (int i = 0; i < ticks; ++i) fl_line(sx + i * spacing, y() + h() - 2, sx + i * spacing, y() + h());
    }
  }
  int length = 1, arm = 0, ticks = 0, spacing = 0;
  bool ribbon = false;
};

class MleWidget : public Fl_Text_Display, public PmControlView {
 public:
  MleWidget(HWND hwnd, int x, int y, int w, int h)
      : Fl_Text_Display(x, y, w, h), PmControlView(hwnd), text(new Fl_Text_Buffer) {
    buffer(text);
    box(FL_DOWN_BOX);
    color(FL_WHITE);
  }
  ~MleWidget() override {
    buffer(nullptr);
    delete text;
  }
  void sync(const PmWindow* w) override {
    use_text_font(*this, w);
    if (w->style & MLS_WORDWRAP) wrap_mode(Fl_Text_Display::WRAP_AT_BOUNDS, 0);
    std::string now = pm_fltk_utf8(pm_mle_display_text(w->text));
    if (now != shown) {
      shown = now;
      text->text(shown.c_str());
    }
  }
  void draw() override {
    Fl_Text_Display::draw();
    if (Fl::focus() == this) focus_ring(this);
  }
  // The cursor and scroll keys move through the text.
  bool keeps_key(int key, int state) const override {
    return !(state & (FL_ALT | FL_CTRL)) && (key == FL_Up || key == FL_Down || key == FL_Left || key == FL_Right ||
                                             key == FL_Home || key == FL_End || key == FL_Page_Up ||
                                             key == FL_Page_Down || key == ' ');
  }
  Fl_Text_Buffer* text;
  std::string shown;
};

// A user class window (a standard window's client): a plain face.
class PlainWidget : public Fl_Widget, public PmControlView {
 public:
  PlainWidget(HWND hwnd, int x, int y, int w, int h) : Fl_Widget(x, y, w, h), PmControlView(hwnd) {}
  void sync(const PmWindow*) override {}
  void draw() override {
    fl_color(kFace);
    fl_rectf(x(), y(), w(), h());
  }
};

}  // namespace

Fl_RGB_Image* pm_fltk_pointer_image(HPOINTER p) {
  return p >= kPmPointerBase ? resource_image(RT_POINTER, p - kPmPointerBase) : nullptr;
}

// WarpSans is a narrow sans serif: Nimbus Sans Narrow (fonts-urw-base35)
// stands in for it, and its bold face for System Proportional, whose
// average character at 13 pixels is the 6 pixels the dialog units assume.
constexpr Fl_Font kWarpSans = FL_FREE_FONT, kWarpSansBold = FL_FREE_FONT + 1;

void pm_fltk_fonts() {
  Fl::set_font(kWarpSans, " Nimbus Sans Narrow,Liberation Sans Narrow,DejaVu Sans Condensed,sans");
  Fl::set_font(kWarpSansBold, "BNimbus Sans Narrow,Liberation Sans Narrow,DejaVu Sans Condensed,sans");
}

void pm_fltk_font(const std::string& name, int* face, int* size) {
  const PmFontMetrics m = pm_font_metrics(name);
  *size = m.pixels;
  *face = m.bold ? kWarpSansBold : kWarpSans;
}

std::vector<std::string> pm_fltk_text_lines(const std::string& font, ULONG style, const std::string& cp850,
                                            int width) {
  int face, size;
  pm_fltk_font(font, &face, &size);
  fl_font(face, size);
  if (!(style & DT_WORDBREAK)) width = INT_MAX;
  return pm_wrap_text(cp850, width, [](const std::string& s) { return (int)fl_width(pm_fltk_utf8(s).c_str()); });
}

std::string pm_fltk_utf8(const std::string& in) { return cp850_to_utf8(in); }

Fl_Widget* pm_fltk_make_widget(const PmWindow* w, int x, int y, int cx, int cy) {
  switch (w->kind) {
    case PmKind::Static:
      return new StaticWidget(w->hwnd, x, y, cx, cy);
    case PmKind::Button:
      switch (button_type(w)) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
          return new ChoiceButton<Fl_Check_Button>(w->hwnd, x, y, cx, cy);
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
          return new ChoiceButton<Fl_Round_Button>(w->hwnd, x, y, cx, cy);
        default:
          return new PushWidget(w->hwnd, x, y, cx, cy);
      }
    case PmKind::Entry:
      return new EntryWidget(w->hwnd, x, y, cx, cy);
    case PmKind::Combo:
    case PmKind::ListBox:
      // The rectangle holds the dropped list too; closed, only its top line shows.
      return new ComboWidget(w->hwnd, x, y, cx, std::min(cy, 22));
    case PmKind::Container:
      return new ContainerWidget(w->hwnd, x, y, cx, cy);
    case PmKind::Slider:
      return new SliderWidget(w->hwnd, x, y, cx, cy);
    case PmKind::Mle:
      return new MleWidget(w->hwnd, x, y, cx, cy);
    case PmKind::User:
      return new PlainWidget(w->hwnd, x, y, cx, cy);
    default:
      return nullptr;
  }
}

void pm_fltk_update_widget(Fl_Widget* wd, const PmWindow* w, int x, int y, int cx, int cy) {
  if (w->kind == PmKind::Entry && (w->style & ES_MARGIN)) {
    // The margin lies outside the entry field's rectangle.
    x -= 3, y -= 3, cx += 6, cy += 6;
  }
  int face, size;
  pm_fltk_font(w->font, &face, &size);
  wd->labelfont(face);
  wd->labelsize(size);
  if (w->kind == PmKind::Combo || w->kind == PmKind::ListBox)
    wd->resize(x, y, cx, std::min(cy, 22));
  else
    wd->resize(x, y, cx, cy);
  if (w->visible)
    wd->show();
  else
    wd->hide();
  if (w->enabled)
    wd->activate();
  else
    wd->deactivate();
  if (auto* v = dynamic_cast<PmControlView*>(wd)) v->sync(w);
  wd->redraw();
}

PmTopWindow::PmTopWindow(HWND h, int w, int hh) : Fl_Double_Window(w, hh), hwnd(h) {
  color(kFace);
  // The window manager's close button: WM_CLOSE to the frame. Keys never
  // get here (they become WM_CHAR first); FLTK never hides it by itself.
  callback([](Fl_Widget* w, void*) {
    if (Fl::event() == FL_SHORTCUT) return;
    post(((PmTopWindow*)w)->hwnd, WM_CLOSE);
  });
}

void PmTopWindow::place(int x, int y, int w, int h) {
  placing = true;
  Fl_Double_Window::resize(x, y, w, h);
  placing = false;
}

void PmTopWindow::resize(int x, int y, int w, int h) {
  const bool changed = x != this->x() || y != this->y() || w != this->w() || h != this->h();
  Fl_Double_Window::resize(x, y, w, h);
  // Only a window with a sizing border follows the window manager; the
  // others stay where the program put them.
  if (placing || !changed || !shown() || !sizeable) return;
  // Content pixels (origin top left) back to the frame's model geometry.
  const int cx = w + 2 * border, cy = h + 2 * border + title;
  const int fx = x - border, fy = Fl::h() - (y + h) - border;
  WinPostMsg(hwnd, PMI_RESIZE, MPFROM2SHORT(fx, fy), MPFROM2SHORT(cx, cy));
}

void PmTopWindow::draw() {
  Fl_Double_Window::draw();
  if (!is_msgbox) return;
  // The box's icon; its text is a static control beside it.
  int icon = box_style & 0x00F0;
  int cx = 30, cy = 30;
  if (icon) {
    Fl_Color c = icon == MB_ICONHAND ? FL_RED : icon == MB_ICONEXCLAMATION ? FL_YELLOW : fl_rgb_color(0, 0, 160);
    fl_color(c);
    fl_pie(cx - 14, cy - 14, 28, 28, 0, 360);
    fl_color(icon == MB_ICONEXCLAMATION ? FL_BLACK : FL_WHITE);
    fl_font(FL_TIMES_BOLD, 20);
    const char* mark = icon == MB_ICONHAND ? "X" : icon == MB_ICONEXCLAMATION ? "!" : icon == MB_ICONQUESTION ? "?" : "i";
    fl_draw(mark, cx - 14, cy - 14, 28, 28, FL_ALIGN_CENTER);
  }
}
