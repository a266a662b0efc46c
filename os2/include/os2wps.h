// Workplace Shell objects: the one call the installer makes to place its
// folders, programs, shadows and other objects on the desktop.
#pragma once
#include "os2def.h"

// Handle of a Workplace Shell object; 0 means "no object".
typedef LHANDLE HOBJECT;

// What WinCreateObject does when an object with the same OBJECTID exists.
#define CO_FAILIFEXISTS 0     // give up and return 0
#define CO_REPLACEIFEXISTS 1  // remove the old object, then create the new one
#define CO_UPDATEIFEXISTS 2   // apply the new title and settings to the old one

// Creates an object of class pszClassName titled pszTitle in the folder
// pszLocation (an object id such as "<WP_DESKTOP>" or a directory path),
// configured by the setup string pszSetupString ("KEY=value;..."). Returns
// the new (or updated) object's handle, 0 on failure.
HOBJECT WinCreateObject(PCSZ pszClassName, PCSZ pszTitle, PCSZ pszSetupString, PCSZ pszLocation,
                        ULONG ulFlags);

// The handle of the object with this object id ("<VELTRONA_DESKTOP>"), or of
// the object whose folder or file is at this OS/2 path; 0 when there is none.
HOBJECT WinQueryObject(PCSZ pszObjectID);

// Destroys an object: its record, and its .desktop file or its folder. A
// folder goes only when it is empty (its contents first), so nothing a person
// put in it is lost; the system's own objects are never destroyed. TRUE when
// the object is gone.
BOOL WinDestroyObject(HOBJECT hObject);
