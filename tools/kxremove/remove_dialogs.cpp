/*
 * Defines the removal tool's two dialog templates as static data. The first is the product list,
 * with a prompt, a listbox, and Remove and Cancel buttons. The second is the progress window, with
 * a step text and a read-only slider. Each template is wrapped in a namespace-scope PmResource, so
 * it exists before main runs. The IDs come from remove_dialogs.h and are the ones WinDlgBox names
 * in remove_window.cpp.
 */
#include "remove_dialogs.h"

#include "os2.h"

namespace {

const char FONT[] = "9.WarpSans";
const char BOLD[] = "9.WarpSans Bold";

// Positions count from the dialog's bottom left, so the prompt at y 44 sits above the list at 28,
// and the buttons sit at 8.
const CTLDEF list_controls[] = {
    {WC_STATIC, ID_LIST_PROMPT, SS_TEXT | DT_LEFT | DT_TOP | DT_WORDBREAK | WS_VISIBLE, 8, 44, 244, 8,
     "Choose the product to remove:", FONT, nullptr},
    {WC_LISTBOX, ID_PRODUCT_LIST, WS_TABSTOP | WS_GROUP | WS_VISIBLE, 8, 28, 244, 12, nullptr, FONT, nullptr},
    {WC_BUTTON, ID_REMOVE_BUTTON, BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_GROUP | WS_VISIBLE, 8, 8, 56, 14,
     "Remove...", BOLD, nullptr},
    {WC_BUTTON, DID_CANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 70, 8, 56, 14, "Cancel", BOLD, nullptr},
};

// One scale without spacing: the shaft takes the control's width.
const SLDCDATA progress_scale = {sizeof(SLDCDATA), 2, 0, 0, 0};

// The slider is read-only, so only progress_proc moves its arm, with the step text shown above it.
const CTLDEF progress_controls[] = {
    {WC_STATIC, ID_STEP_TEXT, SS_TEXT | DT_LEFT | DT_TOP | DT_WORDBREAK | WS_VISIBLE, 8, 32, 244, 16, "", FONT,
     nullptr},
    {WC_SLIDER, ID_REMOVE_SLIDER,
     SLS_HORIZONTAL | SLS_CENTER | SLS_HOMELEFT | SLS_PRIMARYSCALE1 | SLS_READONLY | SLS_RIBBONSTRIP | WS_VISIBLE, 8,
     12, 244, 14, nullptr, FONT, &progress_scale},
};

}  // namespace

const DLGDEF remove_list_template = {
    ID_REMOVE_LIST_DIALOG, FS_DLGBORDER | WS_CLIPSIBLINGS | WS_SAVEBITS | WS_VISIBLE, FCF_TITLEBAR,
    120, 180, 260, 64, "Remove a product", FONT, list_controls, sizeof list_controls / sizeof list_controls[0]};

const DLGDEF remove_progress_template = {
    ID_REMOVE_PROGRESS_DIALOG, FS_DLGBORDER | WS_CLIPSIBLINGS | WS_SAVEBITS | WS_VISIBLE, FCF_TITLEBAR,
    120, 160, 260, 62, "Removing", FONT, progress_controls,
    sizeof progress_controls / sizeof progress_controls[0]};

namespace {
PmResource list_resource(remove_list_template);
PmResource progress_resource(remove_progress_template);
}  // namespace
