/*
 * Defines the dialog template kTestDialog, a 280 by 180 frame holding one control of each kind,
 * and registers it with the window model so WinDlgBox can load it by number; main calls
 * register_test_dialog before any test runs.
 */
#include "pm_test_support.h"

namespace {

// Entry field data: an edit limit of 8 characters and an empty selection, with its size in its own
// first field.
const ENTRYFDATA entry_limit = {sizeof(ENTRYFDATA), 8, 0, 0};
const SLDCDATA slider_scales = {sizeof(SLDCDATA), 5, 55, 5, 5};

// Positions and sizes are in template units. kGroup, placed after the A and B radios and before C
// and D, divides them into two radio groups, as the header's kRadioC comment says; kDisabled is
// the only button without WS_TABSTOP.
const CTLDEF controls[] = {
    {WC_BUTTON, kOk, BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_VISIBLE, 5, 5, 40, 12, "OK", nullptr, nullptr},
    {WC_BUTTON, kCancel, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 50, 5, 40, 12, "Cancel", nullptr, nullptr},
    {WC_BUTTON, kDisabled, BS_PUSHBUTTON | WS_DISABLED | WS_VISIBLE, 95, 5, 40, 12, "Off", nullptr, nullptr},
    {WC_STATIC, kText, SS_TEXT | DT_WORDBREAK | WS_VISIBLE, 5, 150, 190, 20, "Hello", "9.WarpSans Bold", nullptr},
    {WC_ENTRYFIELD, kEntry, ES_AUTOSCROLL | ES_MARGIN | WS_VISIBLE, 5, 135, 100, 8, "c:\\qrx", nullptr, &entry_limit},
    {WC_BUTTON, kCheck, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 5, 120, 100, 10, "Agree", nullptr, nullptr},
    {WC_BUTTON, kRadioA, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE, 5, 105, 60, 10, "A", nullptr, nullptr},
    {WC_BUTTON, kRadioB, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE, 70, 105, 60, 10, "B", nullptr, nullptr},
    {WC_STATIC, kGroup, SS_GROUPBOX | WS_VISIBLE, 5, 85, 150, 20, "", nullptr, nullptr},
    {WC_BUTTON, kRadioC, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE, 10, 90, 60, 10, "C", nullptr, nullptr},
    {WC_BUTTON, kRadioD, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE, 80, 90, 60, 10, "D", nullptr, nullptr},
    {WC_COMBOBOX, kCombo, CBS_DROPDOWNLIST | WS_VISIBLE, 5, 40, 100, 40, "", nullptr, nullptr},
    {WC_CONTAINER, kCnr, CCS_SINGLESEL | CCS_READONLY | WS_VISIBLE, 110, 40, 90, 40, nullptr, nullptr, nullptr},
    {WC_SLIDER, kSlider, SLS_READONLY | SLS_RIBBONSTRIP | WS_VISIBLE, 5, 25, 188, 9, nullptr, nullptr, &slider_scales},
    {WC_MLE, kMle, MLS_WORDWRAP | MLS_READONLY | MLS_VSCROLL | MLS_IGNORETAB | WS_VISIBLE, 205, 25, 60, 100, nullptr,
     nullptr, nullptr},
};

// The control count comes from the array size, so adding a control needs no other change here.
const DLGDEF dialog = {kTestDialog, FS_DLGBORDER | WS_VISIBLE, FCF_TITLEBAR, 10, 10, 280, 180, "Test", nullptr,
                       controls, sizeof controls / sizeof controls[0]};

}  // namespace

void register_test_dialog() { PmRegisterDialog(&dialog); }
