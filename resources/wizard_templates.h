// Dialog templates of the wizard's pages (329 to 341), the side pictures
// (bitmaps 316 to 323) and the pointers 261, 380 and 381.
#pragma once

#include "os2.h"

// Page template ids: page index + 330.
#define TEMPLATE_BETA_NOTICE 329
#define TEMPLATE_WELCOME 330
#define TEMPLATE_LICENCE 331
#define TEMPLATE_INSTALL_TYPE 336
#define TEMPLATE_DESTINATION 337
#define TEMPLATE_DRIVER_OPTIONS 338
#define TEMPLATE_READY 339
#define TEMPLATE_PROGRESS 340
#define TEMPLATE_FINISH 341

// Bitmaps and pointers.
#define BITMAP_FIRST_SIDE_PICTURE 316
#define BITMAP_LAST_SIDE_PICTURE 323
#define POINTER_WINDOW_ICON 261
#define POINTER_DRIVE 380
#define POINTER_DIRECTORY 381

// Size of every side picture, in pixels.
#define SIDE_PICTURE_WIDTH 100
#define SIDE_PICTURE_HEIGHT 275

// Controls every page has.
#define ID_EXIT 258
#define ID_SEPARATOR 348
#define ID_TITLE 349
#define ID_BACK 370
#define ID_NEXT 371

extern const DLGDEF template_329;
extern const DLGDEF template_330;
extern const DLGDEF template_331;
extern const DLGDEF template_336;
extern const DLGDEF template_337;
extern const DLGDEF template_338;
extern const DLGDEF template_339;
extern const DLGDEF template_340;
extern const DLGDEF template_341;

// Registers every template and picture above (again: a second registration
// replaces the first). The resource files register themselves when the
// program starts; naming this function keeps them linked.
void register_wizard_resources();
