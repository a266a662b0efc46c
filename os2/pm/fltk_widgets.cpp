// The widgets of the FLTK renderer, one class per kind of control.
#include "fltk_widgets.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Text_Display.H>
#include <FL/fl_draw.H>

#include <cstring>
#include <tuple>
#include <vector>

#include "pm_resources.h"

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

struct Font {
  int face, size;
};
Font font_of(const PmWindow* w) {
  Font f;
  pm_fltk_font(w->font, &f.face, &f.size);
  return f;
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
        Fl_Align a = FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_CLIP;
        a |= (style & DT_CENTER) ? 0 : (style & DT_RIGHT) ? FL_ALIGN_RIGHT : FL_ALIGN_LEFT;
        if (style & DT_VCENTER) a &= ~FL_ALIGN_TOP;
        if (style & DT_WORDBREAK) a |= FL_ALIGN_WRAP;
        fl_color(active ? FL_BLACK : fl_inactive(FL_BLACK));
        fl_draw(text.c_str(), x(), y(), w(), h(), a, nullptr, 0);
      }
    }
    fl_pop_clip();
  }
  std::string text, font;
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
    callback([](Fl_Widget* w, void*) {
      auto* e = (EntryWidget*)w;
      pm_input_text(e->hwnd, e->value());
    });
    box(FL_DOWN_BOX);
  }
  void sync(const PmWindow* w) override {
    const Font f = font_of(w);
    textfont(f.face);
    textsize(f.size);
    maximum_size((int)w->text_limit);
    // Only the program's own changes are copied: typing is not undone by
    // the model catching up.
    if (w->text != last_model) {
      last_model = w->text;
      const std::string text = pm_fltk_utf8(w->text);
      if (text != value()) value(text.c_str());
    }
  }
  // Editing keys stay in the field.
  bool keeps_key(int key, int) const override {
    return key == ' ' || key == FL_Left || key == FL_Right || key == FL_Home || key == FL_End;
  }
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
    const Font f = font_of(w);
    textfont(f.face);
    textsize(f.size);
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
    const Font f = font_of(w);
    textfont(f.face);
    textsize(f.size);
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
    const Font f = font_of(w);
    textfont(f.face);
    textsize(f.size);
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

// WarpSans is a narrow sans serif; the nearest common faces stand in for it.
constexpr Fl_Font kWarpSans = FL_FREE_FONT, kWarpSansBold = FL_FREE_FONT + 1;

void pm_fltk_fonts() {
  Fl::set_font(kWarpSans, " Nimbus Sans Narrow,Liberation Sans Narrow,DejaVu Sans Condensed,sans");
  Fl::set_font(kWarpSansBold, "BNimbus Sans Narrow,Liberation Sans Narrow,DejaVu Sans Condensed,sans");
}

void pm_fltk_font(const std::string& name, int* face, int* size) {
  int points = atoi(name.c_str());
  if (points <= 0) points = 9;
  *size = points * 4 / 3;  // points at 96 dots per inch
  bool bold = name.find("Bold") != std::string::npos || name.find("System") != std::string::npos;
  *face = bold ? kWarpSansBold : kWarpSans;
}

std::string pm_fltk_utf8(const std::string& in) {
  // The upper half of code page 850.
  static const char16_t cp850[128] = {
      0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,
      0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xF8, 0xA3, 0xD8, 0xD7, 0x192,
      0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0xAE, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,
      0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0xC1, 0xC2, 0xC0, 0xA9, 0x2563, 0x2551, 0x2557, 0x255D, 0xA2, 0xA5, 0x2510,
      0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0xE3, 0xC3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0xA4,
      0xF0, 0xD0, 0xCA, 0xCB, 0xC8, 0x131, 0xCD, 0xCE, 0xCF, 0x2518, 0x250C, 0x2588, 0x2584, 0xA6, 0xCC, 0x2580,
      0xD3, 0xDF, 0xD4, 0xD2, 0xF5, 0xD5, 0xB5, 0xFE, 0xDE, 0xDA, 0xDB, 0xD9, 0xFD, 0xDD, 0xAF, 0xB4,
      0xAD, 0xB1, 0x2017, 0xBE, 0xB6, 0xA7, 0xF7, 0xB8, 0xB0, 0xA8, 0xB7, 0xB9, 0xB3, 0xB2, 0x25A0, 0xA0};
  std::string out;
  for (unsigned char c : in) {
    unsigned u = c < 0x80 ? c : cp850[c - 0x80];
    if (u < 0x80) {
      out += (char)u;
    } else if (u < 0x800) {
      out += (char)(0xC0 | (u >> 6));
      out += (char)(0x80 | (u & 0x3F));
    } else {
      out += (char)(0xE0 | (u >> 12));
      out += (char)(0x80 | ((u >> 6) & 0x3F));
      out += (char)(0x80 | (u & 0x3F));
    }
  }
  return out;
}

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

void PmTopWindow::draw() {
  Fl_Double_Window::draw();
  if (!is_msgbox) return;
  // The box's icon and text above its buttons.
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
  fl_color(FL_BLACK);
  fl_font(kWarpSans, 12);
  fl_draw(box_text.c_str(), 56, 10, w() - 66, h() - 56, FL_ALIGN_TOP_LEFT | FL_ALIGN_WRAP | FL_ALIGN_INSIDE, nullptr, 0);
}
