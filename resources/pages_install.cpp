// Templates 339 (ready to install), 340 (progress) and 341 (finish).
#include "page_controls.h"

namespace {
// Scale 1: 5 increments 55 pixels apart; scale 2: 5 increments 5 apart.
const SLDCDATA progress_scales = {sizeof(SLDCDATA), 5, 55, 5, 5};

// Ready page: three text blocks and the page buttons only. The forward button reads "Start
// Install" instead of "Next >>".
const CTLDEF controls_339[] = {
    PAGE_HEAD(136, 81, "Ready to begin installation", 321),
    TEXT(356, 192, 102, 196, 31,
         "The installer now knows everything it needs to put Veltrona Brightline on your computer."),
    TEXT(357, 191, 62, 195, 37,
         "It will copy the product files into the destination directory, prepare the display driver as you "
         "chose, update CONFIG.SYS and place a Veltrona Brightline folder on your desktop."),
    TEXT(358, 191, 26, 197, 33,
         "Click \"Start Install\" to begin, or \"<< Back\" to review or change your choices."),
    PAGE_BUTTONS("Start Install", 0),
};

// Progress page: the read-only horizontal slider 369 draws a ribbon strip homed at the left and
// uses scale 1 of progress_scales. It sits inside the bold "Progress" group 372, and text 358
// below it starts empty.
const CTLDEF controls_340[] = {
    PAGE_HEAD(128, 89, "Installing Veltrona Brightline", 322),
    TEXT(357, 191, 99, 196, 22,
         "Please wait while Veltrona Brightline installs on your computer.  This may take a few minutes...."),
    GROUP(372, 191, 53, 198, 34, "Progress", PAGE_BOLD_FONT),
    {WC_SLIDER, 369, SLS_HORIZONTAL | SLS_CENTER | SLS_HOMELEFT | SLS_PRIMARYSCALE1 | SLS_READONLY | SLS_RIBBONSTRIP |
                         WS_VISIBLE,
     195, 63, 188, 9, nullptr, PAGE_FONT, &progress_scales},
    TEXT(358, 193, 30, 194, 19, ""),
    PAGE_BUTTONS("Next >>", 0),
};

// Finish page: the reboot choice uses ids 362 and 368 rather than the 362 and 363 pair of the
// earlier pages. PAGE_BUTTONS is given WS_DISABLED with "Finish", where every other page gives 0.
const CTLDEF controls_341[] = {
    PAGE_HEAD(140, 80, "Veltrona Brightline Installation Completed", 323),
    TEXT(356, 188, 119, 197, 18,
         "Installation of Veltrona Brightline is now complete.  You must reboot for the changes to take effect."),
    GROUP(373, 209, 56, 137, 37, "", PAGE_FONT),
    FIRST_RADIO(362, 223, 73, 111, 10, "Reboot now (recommended)"),
    RADIO(368, 223, 62, 109, 10, "Reboot later"),
    PLAIN_TEXT(358, 191, 32, 185, 15, "Thank you for using Veltrona Brightline!"),
    PAGE_BUTTONS("Finish", WS_DISABLED),
};
}  // namespace

const DLGDEF template_339 = PAGE_DIALOG(TEMPLATE_READY, controls_339);
const DLGDEF template_340 = PAGE_DIALOG(TEMPLATE_PROGRESS, controls_340);
const DLGDEF template_341 = PAGE_DIALOG(TEMPLATE_FINISH, controls_341);
