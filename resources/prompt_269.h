// Dialog template 269: the overwrite question (Yes / No / All / Cancel).
#pragma once

#include "os2.h"

extern const DLGDEF prompt_template;
