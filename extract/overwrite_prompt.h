// The Yes/No/All/Cancel question about replacing a newer file (template 269).
#pragma once

#include "os2.h"

// Answers, as the prompt dialog's results.
enum : int { PROMPT_YES = 0, PROMPT_ALL = 1, PROMPT_NO = 2, PROMPT_CANCEL = 3 };

// Template and control ids of the prompt.
#define PROMPT_TEMPLATE_ID 269
#define PROMPT_YES_ID 265
#define PROMPT_NO_ID 266
#define PROMPT_CANCEL_ID 267
#define PROMPT_ALL_ID 268
#define PROMPT_TEXT_ID 270
// The wizard page's "Exit Installation" button, disabled while a question is open.
#define PAGE_EXIT_BUTTON_ID 258

// Shows template 269 with the formatted question and returns the answer.
int prompt_yes_no_all_cancel(const char* format, ...) __attribute__((format(printf, 1, 2)));

MRESULT prompt_dialog_proc(HWND dialog, ULONG message, MPARAM mp1, MPARAM mp2);
