// The on-disk form of non-folder objects: freedesktop .desktop files.
// Programs start through the os2-launch program, shadows and URL objects are
// links.
#pragma once

#include <string>
#include <vector>

#include "object_store.h"

// Writes the object's .desktop file at host_path (replacing an older one
// atomically). False when the object cannot be represented: a shadow whose
// target does not exist, a URL object without URL, a class we do not know.
bool write_object_file(const WpsStore& store, const WpsObject& object, const std::string& host_path);

// True for the classes write_object_file can represent.
bool wps_is_file_class(const std::string& object_class);

// A file-system name for a title: a caret (the title's line break) and
// control characters become blanks, characters OS/2 file names cannot hold
// become '!'.
std::string file_name_for_title(const std::string& title);

// The launcher program: $OS2_LAUNCHER, else "os2-launch" beside the running
// program, else the one of the build tree, else "os2-launch" through PATH.
std::string launcher_program();

// The argument vector that runs a program object.
std::vector<std::string> program_command(const WpsObject& object);

// The host path a shadow's SHADOWID names (object id or OS/2 path); false
// when it names nothing that exists.
bool shadow_target(const WpsStore& store, const std::string& shadow_id, std::string& host);
