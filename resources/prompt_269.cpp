/*
 * Defines dialog template 269, the overwrite question, with four push buttons along the bottom and
 * the empty word-wrapped text 270 above them. The template is handed to a file-scope PmResource
 * built at program start.
 */
#include "prompt_269.h"

namespace {
// The ids do not follow screen order: "All" is 268 and "Cancel" is 267. The control count is taken
// with sizeof below, so adding a control needs no other change.
const CTLDEF prompt_controls[] = {
    {WC_BUTTON, 265, BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_GROUP | WS_VISIBLE, 5, 5, 38, 12, "Yes",
     "9.WarpSans Bold", nullptr},
    {WC_BUTTON, 266, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 49, 5, 38, 12, "No", "9.WarpSans Bold", nullptr},
    {WC_BUTTON, 268, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 92, 5, 38, 12, "All", "9.WarpSans Bold", nullptr},
    {WC_BUTTON, 267, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 134, 5, 38, 12, "Cancel", "9.WarpSans Bold",
     nullptr},
    {WC_STATIC, 270, SS_TEXT | DT_LEFT | DT_TOP | DT_WORDBREAK | WS_VISIBLE, 8, 21, 161, 35, "", "9.WarpSans",
     nullptr},
};
}  // namespace

// The title is replaced by the header's window title when the question opens.
const DLGDEF prompt_template = {
    269, FS_DLGBORDER | WS_CLIPSIBLINGS | WS_SAVEBITS | WS_VISIBLE, FCF_TITLEBAR,
    182, 151, 178, 62, "Installer", nullptr,
    prompt_controls, sizeof prompt_controls / sizeof prompt_controls[0]};

namespace {
// Built during static initialisation, after prompt_template, which is defined earlier in this same
// file.
PmResource prompt_resource(prompt_template);
}  // namespace
