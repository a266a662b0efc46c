// Filled in by the os2pm service of the platform layer.
#pragma once
#include "os2def.h"
