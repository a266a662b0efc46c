// Filled in by the os2wps service of the platform layer.
#pragma once
#include "os2def.h"
