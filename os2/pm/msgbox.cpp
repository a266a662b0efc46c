// Message boxes: a frame with the text, an icon and the buttons of its
// style, run modally on the calling thread.
#include <algorithm>
#include <cstring>
#include <vector>

#include "pm_internal.h"
#include "text_layout.h"

namespace {

// Holds up to three button ids, left to right, with count the number in use. The third slot leaves
// room for the Help button only when the style gives two buttons or fewer.
struct ButtonSet {
  ULONG ids[3];
  int count;
};

// The low four bits of the style choose the buttons. Any value not listed gets OK alone.
ButtonSet buttons_for(ULONG style) {
  switch (style & 0x000F) {
    case MB_OKCANCEL: return {{MBID_OK, MBID_CANCEL}, 2};
    case MB_RETRYCANCEL: return {{MBID_RETRY, MBID_CANCEL}, 2};
    case MB_ABORTRETRYIGNORE: return {{MBID_ABORT, MBID_RETRY, MBID_IGNORE}, 3};
    case MB_YESNO: return {{MBID_YES, MBID_NO}, 2};
    case MB_YESNOCANCEL: return {{MBID_YES, MBID_NO, MBID_CANCEL}, 3};
    case MB_CANCEL: return {{MBID_CANCEL}, 1};
    case MB_ENTER: return {{MBID_ENTER}, 1};
    case MB_ENTERCANCEL: return {{MBID_ENTER, MBID_CANCEL}, 2};
    default: return {{MBID_OK}, 1};
  }
}

// The default case labels MBID_ENTER and any id not listed as "Enter".
const char* label_for(ULONG id) {
  switch (id) {
    case MBID_OK: return "OK";
    case MBID_CANCEL: return "Cancel";
    case MBID_ABORT: return "Abort";
    case MBID_RETRY: return "Retry";
    case MBID_IGNORE: return "Ignore";
    case MBID_YES: return "Yes";
    case MBID_NO: return "No";
    case MBID_HELP: return "Help";
    default: return "Enter";
  }
}

// Where a box's parts go (pixels, frame coordinates): the icon at the left,
// the text beside it, the buttons in a row below. The text is wrapped with
// the widths of the face that draws it, so that it always shows whole.
constexpr LONG kTextLeft = 56, kTextRightMargin = 16, kTextTopMargin = 12, kTextMaxWidth = 320;
constexpr LONG kButtonWidth = 70, kButtonHeight = 24, kButtonGap = 8, kButtonBottom = 10;
// The text's lowest edge, 10 + 24 + 14 = 48, clears the button row with 14 pixels to spare.
constexpr LONG kTextBottom = kButtonBottom + kButtonHeight + 14;
constexpr LONG kIconHeight = 32;
const char* const kBoxFont = "9.WarpSans";

struct BoxGeometry {
  LONG cx, cy;
  LONG text_width, text_height;
};

// The text is wrapped to at most 320 pixels. Its width is the widest wrapped line and its height
// is one line_spacing per line. The height is raised to the 32-pixel icon height so a short text
// still leaves room for the icon. The box is as wide as the widest of the text column with its
// margins, the button row plus 40, and 274. For example, one button gives a row of 110, and a
// 100-pixel text needs 56 + 100 + 16 + 6 = 178, so cx is 274.
BoxGeometry box_geometry(const std::string& text, int buttons) {
  const PmFontMetrics m = pm_font_metrics(kBoxFont);
  BoxGeometry g{};
  for (const std::string& line : pm_wrap_text(text, kTextMaxWidth, pm_warpsans_width))
    g.text_width = std::max<LONG>(g.text_width, pm_warpsans_width(line)), g.text_height += m.line_spacing;
  g.text_width = std::max<LONG>(g.text_width, 1);
  g.text_height = std::max(g.text_height, kIconHeight);
  const LONG frame = 2 * kPmDlgFrame;
  const LONG row = buttons * kButtonWidth + (buttons - 1) * kButtonGap + 40;
  g.cx = std::max({kTextLeft + g.text_width + kTextRightMargin + frame, row, (LONG)(3 * 78 + 40)});
  // With the 32-pixel minimum height: 48 + 32 + 12 + 20 + 6 = 118.
  g.cy = kTextBottom + g.text_height + kTextTopMargin + kPmTitleBar + frame;
  return g;
}

}  // namespace

const char* pm_mbid_name(ULONG id) {
  switch (id) {
    case MBID_OK: return "ok";
    case MBID_CANCEL: return "cancel";
    case MBID_ABORT: return "abort";
    case MBID_RETRY: return "retry";
    case MBID_IGNORE: return "ignore";
    case MBID_YES: return "yes";
    case MBID_NO: return "no";
    case MBID_HELP: return "help";
    case MBID_ENTER: return "enter";
    default: return "?";
  }
}

// Returns the first id from MBID_OK to MBID_ENTER whose name equals name, or 0 when none does.
ULONG pm_mbid_from_name(const std::string& name) {
  for (ULONG id = MBID_OK; id <= MBID_ENTER; ++id)
    if (name == pm_mbid_name(id)) return id;
  return 0;
}

MRESULT pm_msgbox_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_COMMAND: {
      ULONG id = SHORT1FROMMP(mp1);
      std::string text;
      {
        // The text is copied under the lock so that the transcript line and WinDismissDlg run
        // after the lock is let go.
        PmLock lk(pm().lock);
        PmWindow* w = pm_find_locked(hwnd);
        // Ids that are not buttons of this box, and commands arriving after the box was dismissed,
        // are ignored, so each box records at most one answer.
        if (!w || w->dismissed || !pm_child_locked(w, id)) return 0;
        text = w->box->text;
      }
      pm_transcript("box \"" + pm_c_escape(text) + "\" -> " + pm_mbid_name(id));
      WinDismissDlg(hwnd, id);
      return 0;
    }
    case WM_CHAR:
      if (pm_dialog_char(hwnd, mp1, mp2)) return MRFROMLONG(TRUE);
      // Only an Escape key press gets here. Key releases and keys with no dialog rule return 0.
      if (SHORT2FROMMP(mp2) != VK_ESC || (SHORT1FROMMP(mp1) & KC_KEYUP)) return 0;
      [[fallthrough]];
    case WM_CLOSE: {
      // Escape and closing mean Cancel where the box has one, and its only
      // button where it has one button; a Yes/No question must be answered.
      ULONG id = 0;
      {
        PmLock lk(pm().lock);
        PmWindow* w = pm_find_locked(hwnd);
        if (!w) return 0;
        std::vector<ULONG> ids;
        for (HWND c : w->children)
          if (PmWindow* b = pm_find_locked(c); b && b->kind == PmKind::Button) ids.push_back(b->id);
        if (std::find(ids.begin(), ids.end(), (ULONG)MBID_CANCEL) != ids.end())
          id = MBID_CANCEL;
        else if (ids.size() == 1)
          id = ids[0];
      }
      // Sending WM_COMMAND takes the same path as a click: the child check, the transcript line
      // and the dismissal.
      if (id) WinSendMsg(hwnd, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
      return 0;
    }
    default:
      return pm_frame_proc(hwnd, msg, mp1, mp2);
  }
}

// Needs a message queue on the calling thread. Without one it sets PMERR_NO_MSG_QUEUE and returns
// MBID_ERROR. Otherwise it builds the box, runs it modally and destroys it before returning the
// chosen id.
ULONG WinMessageBox(HWND parent, HWND owner, PCSZ text, PCSZ caption, ULONG, ULONG style) {
  {
    PmLock lk(pm().lock);
    if (!pm_current_queue_locked()) {
      pm_set_error(PMERR_NO_MSG_QUEUE);
      return MBID_ERROR;
    }
  }
  std::string body = text ? text : "";
  ButtonSet set = buttons_for(style);
  // Help is added only while a slot is free. For example, MB_YESNOCANCEL | MB_HELP shows no Help
  // button.
  if ((style & MB_HELP) && set.count < 3) set.ids[set.count++] = MBID_HELP;
  const BoxGeometry g = box_geometry(body, set.count);
  const LONG cx = g.cx, cy = g.cy;
  LONG sx, sy;
  {
    PmLock lk(pm().lock);
    sx = pm().screen_cx;
    sy = pm().screen_cy;
  }
  // A null caption gives the system's default title.
  HWND box = pm_create_window(HWND_DESKTOP, WC_FRAME, caption ? caption : "Error", FS_DLGBORDER,
                              (sx - cx) / 2, (sy - cy) / 2, cx, cy, owner, 0, nullptr, kBoxFont);
  if (!box) return MBID_ERROR;
  {
    PmLock lk(pm().lock);
    PmWindow* w = pm_find_locked(box);
    w->is_msgbox = true;
    // The procedure and the box data are set before any control exists. WM_COMMAND reads box->text
    // for its transcript line.
    w->proc = pm_msgbox_proc;
    w->box = std::make_unique<PmMsgBox>();
    w->box->text = body;
    w->box->style = style;
  }
  pm_add_frame_controls(box, FCF_TITLEBAR | FCF_DLGBORDER);
  pm_create_window(box, WC_STATIC, body.c_str(), SS_TEXT | DT_LEFT | DT_TOP | DT_WORDBREAK | WS_VISIBLE, kTextLeft,
                   kTextBottom, g.text_width, g.text_height, box, PM_BOX_TEXT_ID, nullptr, kBoxFont);
  // MB_DEFBUTTON3 gives index 2 and MB_DEFBUTTON2 gives index 1. An index past the last button
  // falls back to 0, so MB_DEFBUTTON3 on OK/Cancel makes OK the default.
  int def = (style & MB_DEFBUTTON3) ? 2 : (style & MB_DEFBUTTON2) ? 1 : 0;
  if (def >= set.count) def = 0;
  // Centres the row. Two buttons span 2 × 70 + 8 = 148, so in a 274-wide box x is 63 and the
  // second button is at 141.
  LONG x = (cx - (set.count * kButtonWidth + (set.count - 1) * kButtonGap)) / 2;
  for (int i = 0; i < set.count; ++i) {
    ULONG bs = BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP | (i == def ? BS_DEFAULT : 0);
    pm_create_window(box, WC_BUTTON, label_for(set.ids[i]), bs, x + i * (kButtonWidth + kButtonGap), kButtonBottom,
                     kButtonWidth, kButtonHeight, box, set.ids[i], nullptr, kBoxFont);
  }
  {
    // The default button (the first unless MB_DEFBUTTON2/3) has the focus.
    PmLock lk(pm().lock);
    PmWindow* w = pm_find_locked(box);
    if (PmWindow* b = w ? pm_child_locked(w, set.ids[def]) : nullptr) pm_set_focus_locked(b);
  }
  WinSetWindowPos(box, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER);
  // Returns the value passed to WinDismissDlg, which is the id of the chosen button.
  ULONG result = pm_modal_loop(box);
  WinDestroyWindow(box);
  return result;
}
