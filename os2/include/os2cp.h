// Filled in by the os2cp service of the platform layer.
#pragma once
#include "os2def.h"
