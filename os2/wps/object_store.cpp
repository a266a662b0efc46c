/*
 * Keeps the object store in a tab-separated list file on the boot drive and makes sure the
 * predefined objects exist. wps_load reads and parses the file, then adds any missing predefined
 * records with fresh handles and creates their directories or .desktop files. It saves when it
 * added records or when the file was empty or unreadable. wps_save rewrites the whole file
 * atomically, and every caller works on its own loaded copy, so a change is a load, modify, save
 * sequence. Fields are backslash-escaped so tabs and line feeds in titles or setups cannot split a
 * record.
 */
#include "object_store.h"

#include <cstdlib>

#include "host_files.h"
#include "object_files.h"
#include "os2cp.h"

namespace {

struct Predefined {
  const char* object_id;
  const char* object_class;
  const char* title;
  const char* relative_path;  // below the boot drive's root
};

// The system's own objects: the desktop and the folders and objects a fresh
// OS/2 desktop has, so that records may name them as locations and targets.
const Predefined PREDEFINED[] = {
    {"<WP_DESKTOP>", "WPDesktop", "Desktop", "DESKTOP"},
    {"<WP_OS2SYS>", "WPFolder", "OS/2 System", "DESKTOP\\OS!2 System"},
    {"<WP_CONFIG>", "WPFolder", "System Setup", "DESKTOP\\OS!2 System\\System Setup"},
    {"<WP_SYSTEM>", "WPSystem", "System", "DESKTOP\\OS!2 System\\System Setup\\System.desktop"},
    {"<WP_START>", "WPStartup", "Startup", "DESKTOP\\OS!2 System\\Startup"},
    {"<WP_PROMPTS>", "WPFolder", "Command Prompts", "DESKTOP\\OS!2 System\\Command Prompts"},
    {"<WP_DRIVES>", "WPDrives", "Drives", "DESKTOP\\OS!2 System\\Drives"},
    {"<WP_TOOLS>", "WPFolder", "Productivity", "DESKTOP\\OS!2 System\\Productivity"},
    {"<WP_PROGRAMSFOLDER>", "WPFolder", "Programs", "DESKTOP\\Programs"},
};

char boot_letter() {
  // Drive numbers count from 1 for A; when the query fails or gives a number outside 1..26, drive
  // 3 (C) is used.
  ULONG drive = 3;
  if (DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &drive, sizeof drive) != NO_ERROR || drive < 1 || drive > 26)
    drive = 3;
  return static_cast<char>('A' + drive - 1);
}

std::string escape_field(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string unescape_field(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      char n = text[++i];
      // An unknown escape yields the escaped character itself, so "\\" gives one backslash; a lone
      // backslash at the end is kept as it is.
      out += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    // Empty fields are kept, e.g. "a\t\tb" gives three fields and a line without a tab gives one.
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return fields;
}

void parse_store(const std::string& text, WpsStore& store) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f = split_tabs(line);
    // The two-field "last-handle" line restores the counter, so handles of destroyed objects are
    // not handed out again.
    if (f.size() == 2 && f[0] == "last-handle") {
      store.last_handle = static_cast<ULONG>(strtoul(f[1].c_str(), nullptr, 10));
      continue;
    }
    if (f.size() != 6) continue;  // a damaged record is dropped, not guessed at
    WpsObject object;
    object.handle = static_cast<ULONG>(strtoul(f[0].c_str(), nullptr, 10));
    object.object_class = unescape_field(f[1]);
    object.object_id = unescape_field(f[2]);
    object.path = unescape_field(f[3]);
    object.title = unescape_field(f[4]);
    object.setup = unescape_field(f[5]);
    // A record whose handle parses as 0, including a non-numeric one, is dropped, since 0 is the
    // value the API functions use for no object.
    if (object.handle != 0) store.objects.push_back(std::move(object));
  }
}

// Makes sure a predefined object is recorded and present on the disk.
bool ensure_predefined(WpsStore& store, const Predefined& p) {
  WpsObject* object = wps_find(store, p.object_id);
  if (object == nullptr) {
    WpsObject fresh;
    fresh.handle = wps_new_handle(store);
    fresh.object_class = p.object_class;
    fresh.object_id = p.object_id;
    // Example: with boot drive C, the Programs folder gets the path "C:\DESKTOP\Programs".
    fresh.path = std::string(1, boot_letter()) + ":\\" + p.relative_path;
    fresh.title = p.title;
    fresh.setup = std::string("OBJECTID=") + p.object_id + ";";
    store.objects.push_back(std::move(fresh));
    // The pointer into the vector stays valid only until the next push_back, and nothing is added
    // to the vector while it is used.
    object = &store.objects.back();
  }
  std::string host;
  if (!host_path_of(object->path, host)) return false;
  // Folders get their directory, parents included; other objects get their .desktop file only when
  // none exists, so an existing file is never rewritten.
  if (wps_is_folder_class(object->object_class)) return make_directories(host);
  if (path_exists(host)) return true;
  // write_object_file only creates the file, not its directory, so each file object in PREDEFINED
  // must come after the folder that holds it.
  return write_object_file(store, *object, host);
}

}  // namespace

std::string wps_store_path() { return std::string(1, boot_letter()) + ":\\OS2\\WPOBJECTS.LST"; }

std::string wps_desktop_path() { return std::string(1, boot_letter()) + ":\\DESKTOP"; }

bool wps_load(WpsStore& store) {
  store.objects.clear();
  store.last_handle = 0;
  std::string host;
  if (!host_path_of(wps_store_path(), host)) return false;
  std::string text;
  // An unreadable or missing list file is treated as an empty store, and the predefined objects
  // are then recreated.
  if (read_whole_file(host, text)) parse_store(text, store);
  size_t before = store.objects.size();
  for (const Predefined& p : PREDEFINED)
    if (!ensure_predefined(store, p)) return false;
  // A save happens only when records were added or the file had no text, so an ordinary load does
  // not rewrite the list.
  if (store.objects.size() != before || text.empty()) return wps_save(store);
  return true;
}

bool wps_save(const WpsStore& store) {
  std::string host;
  if (!host_path_of(wps_store_path(), host)) return false;
  size_t slash = host.find_last_of('/');
  // The directory of the list file is created first, because write_file_atomically does not create
  // parents.
  if (slash != std::string::npos && !make_directories(host.substr(0, slash))) return false;
  std::string text = "# Workplace Shell objects: handle, class, object id, path, title, setup\n";
  text += "last-handle\t" + std::to_string(store.last_handle) + "\n";
  for (const WpsObject& o : store.objects) {
    text += std::to_string(o.handle) + "\t" + escape_field(o.object_class) + "\t" + escape_field(o.object_id) +
            "\t" + escape_field(o.path) + "\t" + escape_field(o.title) + "\t" + escape_field(o.setup) + "\n";
  }
  return write_file_atomically(host, text, 0644);
}

const WpsObject* wps_find(const WpsStore& store, const std::string& object_id) {
  if (object_id.empty()) return nullptr;
  for (const WpsObject& o : store.objects)
    if (o.object_id == object_id) return &o;
  return nullptr;
}

WpsObject* wps_find(WpsStore& store, const std::string& object_id) {
  return const_cast<WpsObject*>(wps_find(static_cast<const WpsStore&>(store), object_id));
}

bool wps_is_predefined(const std::string& object_id) {
  for (const Predefined& p : PREDEFINED)
    if (object_id == p.object_id) return true;
  return false;
}

bool wps_is_folder_class(const std::string& object_class) {
  return object_class == "WPFolder" || object_class == "WPDesktop" || object_class == "WPStartup" ||
         object_class == "WPDrives";
}

ULONG wps_new_handle(WpsStore& store) {
  // Handles start above the range a 16-bit value could be mistaken for.
  ULONG highest = store.last_handle > 0x20000 ? store.last_handle : 0x20000;
  for (const WpsObject& o : store.objects)
    if (o.handle > highest) highest = o.handle;
  // The highest handle recorded or seen advances the counter, so a handle freed by a removal is
  // never reused.
  store.last_handle = highest + 1;
  return store.last_handle;
}
