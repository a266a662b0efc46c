// Templates 336 (installation type), 337 (destination directory) and 338
// (display driver options).
#include "page_controls.h"

namespace {
// The entry field shows what Next takes: the text limit leaves room for the
// terminator of the 400-byte destination buffer.
const ENTRYFDATA destination_entry = {sizeof(ENTRYFDATA), 399, 0, 0};

// Installation type page: radios 362 (Express) and 363 (Custom) sit inside the untitled group box
// 373, with Express added first through FIRST_RADIO and Custom after it through RADIO.
const CTLDEF controls_336[] = {
    PAGE_HEAD(122, 97, "Select Installation Type", 319),
    TEXT(357, 191, 94, 193, 22,
         "Please select the type of installation you want and click \"Next >>\" to continue the installation "
         "procedure."),
    GROUP(373, 205, 39, 161, 42, "", PAGE_FONT),
    FIRST_RADIO(362, 215, 61, 139, 10, "Express Installation (recommended)"),
    RADIO(363, 215, 48, 115, 10, "Custom Installation"),
    PAGE_BUTTONS("Next >>", 0),
};

// Destination page: entry field 367 takes the path, with its text limit coming from
// destination_entry. Below it are the read-only single-selection container 366 and the drop-down
// list 368, neither with control data. These three are written out in full rather than through a
// helper macro, as class, id, style, position, size, text, font and control data.
const CTLDEF controls_337[] = {
    PAGE_HEAD(155, 63, "Select Destination Directory", 320),
    TEXT(356, 191, 137, 195, 15,
         "Please select the directory where the Veltrona Brightline files are to be installed:"),
    {WC_ENTRYFIELD, 367, ES_LEFT | ES_AUTOSCROLL | ES_MARGIN | WS_TABSTOP | WS_GROUP | WS_VISIBLE, 194, 125, 193, 8,
     "c:\\qrx", PAGE_FONT, &destination_entry},
    {WC_CONTAINER, 366, CCS_SINGLESEL | CCS_AUTOPOSITION | CCS_READONLY | WS_TABSTOP | WS_GROUP | WS_VISIBLE, 191,
     47, 197, 74, nullptr, PAGE_FONT, nullptr},
    {WC_COMBOBOX, 368, CBS_DROPDOWNLIST | WS_TABSTOP | WS_GROUP | WS_VISIBLE, 191, 9, 198, 32, "c: OS/2", PAGE_FONT,
     nullptr},
    PAGE_BUTTONS("Next >>", 0),
};

// Driver options page: three text blocks 356 to 358, then radios 362 (activate QRXGRADD) and 363
// (leave the current driver) in group 373. These are the same ids the installation type page uses
// for its pair.
const CTLDEF controls_338[] = {
    PAGE_HEAD(152, 65, "OS/2 Driver Options", 318),
    TEXT(356, 191, 124, 195, 30,
         "Veltrona Brightline includes an optional universal OS/2 GRADD driver (QRXGRADD). You have the option "
         "to activate the QRXGRADD driver during this install process, or to simply copy the drivers to the "
         "install directory for activation for a later time."),
    TEXT(357, 191, 102, 196, 22,
         "This option may be useful if you are developing or using full screen applications that were created "
         "with Veltrona ZPX, which can access Veltrona display drivers directly, without using GRADD."),
    TEXT(358, 191, 68, 195, 31,
         "In most cases, it is advisable to activte the QRXGRADD driver during installation."),
    GROUP(373, 192, 28, 189, 37, "", PAGE_FONT),
    FIRST_RADIO(362, 201, 46, 174, 10, "Activate Veltrona QRXGRADD driver (recommended)"),
    RADIO(363, 201, 33, 127, 10, "Leave current OS/2 display driver active"),
    PAGE_BUTTONS("Next >>", 0),
};
}  // namespace

// Each template pairs its TEMPLATE_ id with its control array through PAGE_DIALOG. register_pages
// in wizard_artwork.cpp hands all three to PmRegisterDialog along with the other pages.
const DLGDEF template_336 = PAGE_DIALOG(TEMPLATE_INSTALL_TYPE, controls_336);
const DLGDEF template_337 = PAGE_DIALOG(TEMPLATE_DESTINATION, controls_337);
const DLGDEF template_338 = PAGE_DIALOG(TEMPLATE_DRIVER_OPTIONS, controls_338);
