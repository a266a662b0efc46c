// Building blocks of the wizard's page templates: the control kinds of the
// page tables and the controls every page shares.
#pragma once

#include "os2.h"
#include "wizard_templates.h"

#define PAGE_FONT "9.WarpSans"
#define PAGE_BOLD_FONT "9.WarpSans Bold"

// Frame of every page: visible, clip siblings, save bits, no byte alignment,
// dialog border; title bar only.
#define PAGE_FRAME_STYLE (WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_NOBYTEALIGN | FS_DLGBORDER)
#define PAGE_FRAME_FLAGS FCF_TITLEBAR
#define PAGE_CX 395
#define PAGE_CY 224

#define TEXT_STYLE (SS_TEXT | DT_LEFT | DT_TOP | DT_WORDBREAK | WS_VISIBLE)
#define PLAIN_TEXT_STYLE (SS_TEXT | DT_LEFT | DT_TOP | WS_VISIBLE)
#define GROUP_STYLE (SS_GROUPBOX | WS_VISIBLE)
#define RADIO_STYLE (BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE)
#define FIRST_RADIO_STYLE (RADIO_STYLE | WS_GROUP)
#define CHECK_STYLE (BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP | WS_VISIBLE)
#define PUSH_STYLE (BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE)

#define TEXT(id, x, y, cx, cy, text) {WC_STATIC, id, TEXT_STYLE, x, y, cx, cy, text, PAGE_FONT, nullptr}
#define PLAIN_TEXT(id, x, y, cx, cy, text) {WC_STATIC, id, PLAIN_TEXT_STYLE, x, y, cx, cy, text, PAGE_FONT, nullptr}
#define GROUP(id, x, y, cx, cy, text, font) {WC_STATIC, id, GROUP_STYLE, x, y, cx, cy, text, font, nullptr}
#define FIRST_RADIO(id, x, y, cx, cy, text) {WC_BUTTON, id, FIRST_RADIO_STYLE, x, y, cx, cy, text, PAGE_FONT, nullptr}
#define RADIO(id, x, y, cx, cy, text) {WC_BUTTON, id, RADIO_STYLE, x, y, cx, cy, text, PAGE_FONT, nullptr}

// Title, separator and side picture, in that order, then the page's body,
// then the three buttons. next_text is "Next >>" on most pages; the finish
// page passes WS_DISABLED for Back and Exit.
#define PAGE_HEAD(title_y, title_cy, title, bitmap)                                                          \
  {WC_STATIC, ID_TITLE, SS_TEXT | DT_CENTER | DT_TOP | DT_WORDBREAK | WS_VISIBLE, 189, title_y, 197, title_cy, \
   title, PAGE_BOLD_FONT, nullptr},                                                                         \
  {WC_STATIC, ID_SEPARATOR, GROUP_STYLE, 12, 19, 371, 6, "", PAGE_FONT, nullptr},                            \
  {WC_STATIC, bitmap, SS_BITMAP | WS_VISIBLE, 8, 28, 67, 138, nullptr, PAGE_FONT, nullptr}

#define PAGE_BUTTONS(next_text, disabled)                                                                  \
  {WC_BUTTON, ID_NEXT, PUSH_STYLE | BS_DEFAULT | WS_GROUP, 321, 5, 48, 12, next_text, PAGE_FONT, nullptr}, \
  {WC_BUTTON, ID_BACK, PUSH_STYLE | (disabled), 275, 5, 46, 12, "<< Back", PAGE_FONT, nullptr},            \
  {WC_BUTTON, ID_EXIT, PUSH_STYLE | (disabled), 12, 5, 59, 12, "Exit Installation", PAGE_FONT, nullptr}

// The frame title "Installer" is replaced by the header's window title on entry.
#define PAGE_DIALOG(id, controls)                                                                           \
  {id, PAGE_FRAME_STYLE, PAGE_FRAME_FLAGS, 0, 0, PAGE_CX, PAGE_CY, "Installer", nullptr, controls,          \
   sizeof controls / sizeof controls[0]}
