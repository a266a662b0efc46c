// The wizard's pages: index, template, side picture, title and the body
// control that absorbs the room the layout wins or loses.
#pragma once

#include <cstdint>

#include "os2.h"

// Page indexes that the logic names.
enum : int32_t {
  PAGE_BETA_NOTICE = -1,
  PAGE_WELCOME = 0,
  PAGE_LICENCE = 1,
  PAGE_INSTALL_TYPE = 6,
  PAGE_DESTINATION = 7,
  PAGE_DRIVER_OPTIONS = 8,
  PAGE_READY = 9,
  PAGE_PROGRESS = 10,
  PAGE_FINISH = 11,
};

struct WizardPage {
  int32_t index;
  ULONG template_id;
  ULONG bitmap_id;
  const char* title;
  ULONG filler_id;
};

// The page of an index; null for an index no transition reaches.
const WizardPage* find_page(int32_t index);

// Body controls the logic uses.
#define ID_FINISH_TEXT 356
#define ID_README_BUTTON 359
#define ID_LICENCE_TEXT 360
#define ID_AGREE 361
#define ID_FIRST_CHOICE 362
#define ID_SECOND_CHOICE 363
#define ID_DIRECTORY_LIST 366
#define ID_DESTINATION_ENTRY 367
#define ID_DRIVE_LIST 368
#define ID_REBOOT_LATER 368
#define ID_PROGRESS_SLIDER 369

// The welcome title; %VERSION% is the program's version (7.0.0).
#define WELCOME_TITLE "Welcome to Veltrona Brightline %VERSION%"
