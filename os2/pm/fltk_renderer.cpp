// placeholder
#include "pm_internal.h"
#include "pm_script.h"
void pm_fltk_wait() {}
void pm_fltk_awake() {}
bool pm_fltk_start() { return false; }
void pm_fltk_stop() {}
