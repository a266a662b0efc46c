/*
 * Turns non-folder objects of the store into .desktop files. write_object_file chooses by class.
 * Program and system objects become Application entries whose Exec runs the launcher with the
 * current drive mapping and the object's settings. Shadows become Link entries to the file URL of
 * their existing target, and URL objects become Link entries to their URL. Settings are reread
 * from the object's setup string on each lookup, and the class and object id are appended as X-OS2
 * keys.
 */
#include "object_files.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "desktop_entry.h"
#include "host_files.h"
#include "os2cp.h"
#include "setup_string.h"

namespace {

// The whole setup string is parsed on every call; a missing key and an empty value both give an
// empty string.
std::string setting(const WpsObject& object, const char* key) {
  SetupPairs pairs = parse_setup_string(object.setup);
  const std::string* value = setup_value(pairs, key);
  return value != nullptr ? *value : std::string();
}

void add_identity(DesktopEntry& entry, const WpsObject& object) {
  entry.extra.emplace_back("X-OS2-Class", text_to_utf8(object.object_class));
  // The ObjectId key is written only for objects that have an id.
  if (!object.object_id.empty()) entry.extra.emplace_back("X-OS2-ObjectId", text_to_utf8(object.object_id));
}

}  // namespace

bool wps_is_file_class(const std::string& object_class) {
  return object_class == "WPProgram" || object_class == "WPShadow" || object_class == "WPUrl" ||
         object_class == "WPSystem";
}

std::string file_name_for_title(const std::string& title) {
  std::string name;
  for (char c : title) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '^' || u < 0x20 || u == 0x7F)
      name += ' ';
    else if (c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
             c == '|')
      name += '!';
    else
      name += c;
  }
  // File names stay well below the 255-byte limit of a name, with room for
  // a number and ".desktop"; the title itself is kept whole in the store.
  if (name.size() > 200) name.resize(200);
  // No leading or trailing blanks or dots, which hosts and OS/2 treat apart.
  size_t first = name.find_first_not_of(" .");
  // A title made only of blanks and dots, or an empty title, falls back to the name "Object".
  if (first == std::string::npos) return "Object";
  size_t last = name.find_last_not_of(" .");
  // Example: " .My^Prog. " maps to " .My Prog. " and is trimmed to "My Prog".
  return name.substr(first, last - first + 1);
}

std::string launcher_program() {
  const char* configured = getenv("OS2_LAUNCHER");
  if (configured != nullptr && configured[0] != '\0') return configured;
  char self[PATH_MAX];
  // readlink does not add a terminating NUL, so only the returned length n is used; sizeof - 1
  // keeps one byte spare.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    std::string beside(self, static_cast<size_t>(n));
    // The executable's directory with its trailing slash is kept and "os2-launch" appended; with
    // no slash, npos + 1 wraps to 0 and only the bare name remains.
    beside = beside.substr(0, beside.find_last_of('/') + 1) + "os2-launch";
    if (access(beside.c_str(), X_OK) == 0) return beside;
  }
#ifdef KX_BUILD_LAUNCHER
  if (access(KX_BUILD_LAUNCHER, X_OK) == 0) return KX_BUILD_LAUNCHER;
#endif
  // The bare name is left to a PATH search by whatever runs the Exec line.
  return "os2-launch";
}

std::vector<std::string> program_command(const WpsObject& object) {
  std::vector<std::string> argv{launcher_program()};
  // The drive mapping in force now, so the object still finds its files when
  // it is started later from a desktop that has no OS2_* settings.
  std::vector<std::string> environment;
  if (os2_drive_environment(environment) == 0) {
    for (const std::string& entry : environment) {
      // "OS2_DRIVE_" is 10 characters, so index 10 is the drive letter and index 11 must be '=';
      // e.g. "OS2_DRIVE_D=/srv/d" gives --drive "D=/srv/d". size > 12 requires a non-empty value.
      if (entry.rfind("OS2_DRIVE_", 0) == 0 && entry.size() > 12 && entry[11] == '=') {
        argv.push_back("--drive");
        argv.push_back(entry.substr(10, 1) + "=" + entry.substr(12));
      } else if (entry.rfind("OS2_BOOT_DRIVE=", 0) == 0) {
        argv.push_back("--boot");
        // "OS2_BOOT_DRIVE=" is 15 characters, so the value starts at index 15.
        argv.push_back(entry.substr(15));
      }
    }
  }
  // Classes other than WPProgram, such as WPSystem, pass their id and class so the launcher opens
  // the object itself instead of an executable.
  if (object.object_class != "WPProgram") {
    argv.push_back("--object");
    argv.push_back(object.object_id);
    argv.push_back("--class");
    argv.push_back(object.object_class);
    return argv;
  }
  SetupPairs pairs = parse_setup_string(object.setup);
  if (const std::string* dir = setup_value(pairs, "STARTUPDIR"); dir != nullptr && !dir->empty()) {
    argv.push_back("--dir");
    argv.push_back(*dir);
  }
  // "--" ends the launcher's options; a missing EXENAME still yields an empty argument, and
  // PARAMETERS, when present, is passed as one single argument.
  argv.push_back("--");
  const std::string* exe = setup_value(pairs, "EXENAME");
  argv.push_back(exe != nullptr ? *exe : std::string());
  if (const std::string* parameters = setup_value(pairs, "PARAMETERS"); parameters != nullptr)
    argv.push_back(*parameters);
  return argv;
}

bool shadow_target(const WpsStore& store, const std::string& shadow_id, std::string& host) {
  if (shadow_id.empty()) return false;
  // A leading '<' means an object id whose recorded path is used; otherwise the id is read as an
  // OS/2 path.
  if (shadow_id[0] == '<') {
    const WpsObject* target = wps_find(store, shadow_id);
    if (target == nullptr || !host_path_of(target->path, host)) return false;
  } else if (!host_path_of(shadow_id, host)) {
    return false;
  }
  // The target must exist on the host now, not only translate.
  return path_exists(host);
}

bool write_object_file(const WpsStore& store, const WpsObject& object, const std::string& host_path) {
  DesktopEntry entry;
  entry.name = desktop_title(object.title);
  if (object.object_class == "WPProgram" || object.object_class == "WPSystem") {
    entry.type = "Application";
    entry.exec = desktop_exec_value(program_command(object));
    std::string icon = setting(object, "ICONFILE");
    std::string icon_host;
    // The Icon key is written only when ICONFILE translates to a host path that exists; otherwise
    // the entry has no icon.
    if (!icon.empty() && host_path_of(icon, icon_host) && path_exists(icon_host)) entry.icon = icon_host;
  } else if (object.object_class == "WPShadow") {
    std::string target;
    // A shadow without a reachable target writes no file at all.
    if (!shadow_target(store, setting(object, "SHADOWID"), target)) return false;
    entry.type = "Link";
    entry.url = file_url(target);
  } else if (object.object_class == "WPUrl") {
    entry.type = "Link";
    // The URL is only converted to UTF-8 here; render_desktop_entry applies the string escaping.
    entry.url = text_to_utf8(setting(object, "URL"));
    if (entry.url.empty()) return false;
  } else {
    return false;
  }
  add_identity(entry, object);
  // Desktops start only launchers marked executable.
  return write_file_atomically(host_path, render_desktop_entry(entry), 0755);
}
