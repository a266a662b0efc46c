// Templates 329 (beta notice), 330 (welcome) and 331 (licence agreement).
#include "page_controls.h"

namespace {
// Beta notice: three text blocks 356 to 358 and the plain text 372, which starts empty, above the
// page buttons.
const CTLDEF controls_329[] = {
    PAGE_HEAD(136, 81, "Beta Software Notice", 316),
    TEXT(356, 191, 116, 196, 18,
         "Please note that this is BETA software, meaning the product is still undergoing active development "
         "and testing."),
    TEXT(357, 191, 94, 195, 22,
         "While Veltrona Software has made every attempt to ensure this release is stable, as with any beta "
         "software, unexpected problems may occur."),
    TEXT(358, 191, 67, 197, 23,
         "For this reason, Veltrona recommends that you backup your system before you install the software and "
         "that you do not install this beta release on a production machine."),
    PLAIN_TEXT(372, 195, 43, 179, 8, ""),
    PAGE_BUTTONS("Next >>", 0),
};

// Welcome page: the title keeps the %VERSION% token exactly as written in the template. Push
// button 359 sits between the two lower text blocks and is the only control here besides text and
// the page buttons.
const CTLDEF controls_330[] = {
    PAGE_HEAD(131, 86, "Welcome to Veltrona Brightline %VERSION%", 316),
    TEXT(356, 190, 110, 197, 18,
         "Veltrona Brightline is the universal display driver utility that unlocks the power of your display "
         "hardware."),
    TEXT(357, 189, 77, 196, 27,
         "Veltrona Brightline automatically detects your graphics card and monitor and configures itself for "
         "optimum graphics performance. For a detailed list of product features, click on the button below:"),
    {WC_BUTTON, 359, PUSH_STYLE, 195, 55, 184, 12, "View Product Desription and Release Notes", PAGE_FONT, nullptr},
    TEXT(358, 191, 27, 193, 17, "Click \"Next >>\" and get ready to turbocharge your display!"),
    PAGE_BUTTONS("Next >>", 0),
};

// Licence page: the MLE 360 is read-only, word-wraps, has a vertical scroll bar and starts empty.
// MLS_IGNORETAB leaves Tab to move the focus instead of being taken by the MLE. Check box 361
// below it uses CHECK_STYLE.
const CTLDEF controls_331[] = {
    PAGE_HEAD(137, 81, "Software Licence Agreement", 317),
    {WC_MLE, 360, MLS_WORDWRAP | MLS_BORDER | MLS_VSCROLL | MLS_READONLY | MLS_IGNORETAB | WS_VISIBLE, 192, 39, 196,
     92, "", PAGE_FONT, nullptr},
    {WC_BUTTON, 361, CHECK_STYLE, 195, 25, 193, 10,
     "I have read and agree to the terms of this license agreement.", PAGE_FONT, nullptr},
    PAGE_BUTTONS("Next >>", 0),
};

}  // namespace

// Ids 329, 330 and 331; register_pages in wizard_artwork.cpp registers these three with the other
// six page templates.
const DLGDEF template_329 = PAGE_DIALOG(TEMPLATE_BETA_NOTICE, controls_329);
const DLGDEF template_330 = PAGE_DIALOG(TEMPLATE_WELCOME, controls_330);
const DLGDEF template_331 = PAGE_DIALOG(TEMPLATE_LICENCE, controls_331);
