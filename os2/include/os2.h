// The one public header of our OS/2 platform layer. Installer code includes
// only this; the pieces below are split by service so that each stays small.
#pragma once

#include "os2def.h"  // base types shared by every service
#include "os2cp.h"   // Control Program: files, drives, devices, sessions, queues, modules
#include "os2pm.h"   // Presentation Manager: windows, messages, dialogs, controls
#include "os2wps.h"  // Workplace Shell objects
