// kxremove's dialog templates: the product list and the progress window.
#pragma once

// Product list.
#define ID_REMOVE_LIST_DIALOG 600
#define ID_PRODUCT_LIST 601
#define ID_REMOVE_BUTTON 602
#define ID_LIST_PROMPT 603

// Progress.
#define ID_REMOVE_PROGRESS_DIALOG 610
#define ID_STEP_TEXT 611
#define ID_REMOVE_SLIDER 612
