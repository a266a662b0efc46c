// Drive mapping (OS2_DRIVE_X, OS2_BOOT_DRIVE), the current drive and one
// current directory per drive, as OS/2 keeps them for the whole process.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "cp_internal.h"

namespace os2cp {
namespace {

// Holds the drive picture built from the environment on first use. roots, cwd, free_set and
// free_mb are indexed by drive number 1 to 26, and slot 0 is unused. An empty root means the drive
// does not exist, and an empty cwd means the root itself.
struct DriveState {
  bool loaded = false;
  std::string roots[27];  // index 1 = A:
  // Both the boot drive and the current drive start as C: (3).
  int boot = 3;
  int current = 3;
  std::vector<std::string> cwd[27];
  std::vector<std::string> modules;
  std::map<std::string, std::string> settings;
  bool free_set[27] = {};
  unsigned long long free_mb[27] = {};
};

DriveState& state() {
  static DriveState& s = *new DriveState;  // never destroyed: threads may outlive exit()
  return s;
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// A relative value is taken against the host's working directory at load time. If getcwd fails,
// the path stays relative.
std::string absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  std::string cwd(4096, '\0');
  if (!getcwd(cwd.data(), cwd.size())) return path;
  // getcwd wrote a terminated string into the 4096-byte buffer, and this trims the string to that
  // length.
  cwd.resize(std::strlen(cwd.c_str()));
  return cwd + "/" + path;
}

// mkdir -p for the default C: folder.
void make_dirs(const std::string& path) {
  // Creates each prefix that ends at a slash, then the whole path. Starting at 1 skips the empty
  // prefix of an absolute path. It stops at the first failure other than "already exists".
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      std::string prefix = path.substr(0, i);
      if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return;
    }
  }
}

// HOME is used when set; otherwise the passwd entry of the user; otherwise the result is empty.
std::string home_dir() {
  std::string home = env("HOME");
  if (!home.empty()) return home;
  if (passwd* pw = getpwuid(getuid())) return pw->pw_dir ? pw->pw_dir : "";
  return "";
}

// Builds the state only once per load. reset_drives clears loaded so the next accessor rebuilds it
// from the current environment. Assigning a fresh DriveState also drops directories, modules,
// settings and free-space values from the earlier load.
void load_locked(DriveState& s) {
  if (s.loaded) return;
  s = DriveState();
  s.loaded = true;
  for (int d = 1; d <= 26; ++d) {
    std::string name = std::string("OS2_DRIVE_") + char('A' + d - 1);
    std::string v = env(name.c_str());
    if (!v.empty()) s.roots[d] = absolute(v);
    while (s.roots[d].size() > 1 && s.roots[d].back() == '/') s.roots[d].pop_back();
    std::string free_name = std::string("OS2_FREE_MB_") + char('A' + d - 1);
    std::string f = env(free_name.c_str());
    if (!f.empty()) {
      char* end = nullptr;
      errno = 0;
      unsigned long long mb = std::strtoull(f.c_str(), &end, 10);
      // strtoull accepts leading blanks and a sign, hence the digit test on the first character.
      // An override is kept only for a value that is all decimal digits and does not overflow:
      // "250" counts, while " 250", "-1" and "250MB" are ignored.
      if (errno == 0 && end && *end == '\0' && std::isdigit((unsigned char)f[0])) {
        s.free_set[d] = true;
        s.free_mb[d] = mb;
      }
    }
  }
  // Without OS2_DRIVE_C, C: becomes ~/.os2/C and is created if missing. With no home directory, C:
  // stays absent.
  if (s.roots[3].empty()) {
    std::string home = home_dir();
    if (!home.empty()) {
      s.roots[3] = home + "/.os2/C";
      make_dirs(s.roots[3]);
    }
  }
  std::string boot = env("OS2_BOOT_DRIVE");
  // Accepts one letter with an optional colon, in either case: "d" or "D:" gives 4. Any other
  // value leaves the boot drive at C:, whether or not that drive is mapped.
  if (!boot.empty() && std::isalpha((unsigned char)boot[0]) &&
      (boot.size() == 1 || (boot.size() == 2 && boot[1] == ':')))
    s.boot = std::toupper((unsigned char)boot[0]) - 'A' + 1;
  s.current = s.boot;
  // When the boot drive has no root, the current drive becomes the first mapped drive from C:
  // onward, so A: and B: are never picked here. If none is mapped, it stays at the boot drive.
  if (s.roots[s.current].empty()) {
    for (int d = 3; d <= 26; ++d)
      if (!s.roots[d].empty()) {
        s.current = d;
        break;
      }
  }
  std::string mods = env("OS2_LOADED_MODULES");
  size_t start = 0;
  // Splits on commas, trims blanks and drops empty items: "A , ,B" gives "A" and "B". The <= lets
  // the text after the last comma be read, and an unset variable yields one empty item, which is
  // dropped.
  while (start <= mods.size()) {
    size_t comma = mods.find(',', start);
    if (comma == std::string::npos) comma = mods.size();
    std::string m = mods.substr(start, comma - start);
    while (!m.empty() && std::isspace((unsigned char)m.front())) m.erase(m.begin());
    while (!m.empty() && std::isspace((unsigned char)m.back())) m.pop_back();
    if (!m.empty()) s.modules.push_back(m);
    start = comma + 1;
  }
  // Only these two names are captured, so setting() returns an empty string for any other name.
  for (const char* n : {"OS2_PCI", "OS2_REBOOT"}) s.settings[n] = env(n);
}

// Every accessor takes drive_lock and then calls this, so the first access performs the load.
DriveState& loaded() {
  DriveState& s = state();
  load_locked(s);
  return s;
}

}  // namespace

// The mutex is recursive because public calls such as DosSetDefaultDisk hold it and then call
// drive_root, which locks it again.
std::recursive_mutex& drive_lock() {
  static std::recursive_mutex& m = *new std::recursive_mutex;
  return m;
}

void reset_drives() {
  std::lock_guard<std::recursive_mutex> g(drive_lock());
  state().loaded = false;
}

int drive_root(int drive, std::string& root) {
  std::lock_guard<std::recursive_mutex> g(drive_lock());
  if (drive < 1 || drive > 26) return ERROR_INVALID_DRIVE;
  DriveState& s = loaded();
  // An unmapped drive is invalid. A mapped drive whose root is not an existing directory is only
  // not ready, so callers can tell the two apart.
  if (s.roots[drive].empty()) return ERROR_INVALID_DRIVE;
  struct stat st;
  if (stat(s.roots[drive].c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_NOT_READY;
  root = s.roots[drive];
  return NO_ERROR;
}

int boot_drive() {
  std::lock_guard<std::recursive_mutex> g(drive_lock());
  return loaded().boot;
}

int current_drive() {
  std::lock_guard<std::recursive_mutex> g(drive_lock());
  return loaded().current;
}

std::vector<std::string> current_dir(int drive) {
  std::lock_guard<std::recursive_mutex> g(drive_lock());
  if (drive < 1 || drive > 26) return {};
  return loaded().cwd[drive];
}

void set_current_dir(int drive, const std::vector<std::string>& components) {
  std::lock_guard<std::recursive_mutex> g(drive_lock());
  if (drive >= 1 && drive <= 26) loaded().cwd[drive] = components;
}

// True when components is a prefix of the drive's current directory, compared without regard to
// case. An empty list is always held. With a current directory of A\B, the list A is held but A\C
// is not.
bool holds_current_dir(int drive, const std::vector<std::string>& components) {
  std::lock_guard<std::recursive_mutex> g(drive_lock());
  const std::vector<std::string>& cwd = loaded().cwd[drive];
  if (cwd.size() < components.size()) return false;
  for (size_t i = 0; i < components.size(); ++i)
    if (!names_equal_nocase(cwd[i], components[i])) return false;
  return true;
}

std::string setting(const char* name) {
  std::lock_guard<std::recursive_mutex> g(drive_lock());
  DriveState& s = loaded();
  auto it = s.settings.find(name);
  return it == s.settings.end() ? std::string() : it->second;
}

std::vector<std::string> loaded_modules() {
  std::lock_guard<std::recursive_mutex> g(drive_lock());
  return loaded().modules;
}

// mb is written even without an override, in which case it is 0. Only the return value says
// whether it applies.
bool free_mb_override(int drive, unsigned long long& mb) {
  std::lock_guard<std::recursive_mutex> g(drive_lock());
  if (drive < 1 || drive > 26) return false;
  DriveState& s = loaded();
  mb = s.free_mb[drive];
  return s.free_set[drive];
}

}  // namespace os2cp

using namespace os2cp;

void os2_cp_reset(void) { reset_drives(); }

APIRET DosSetDefaultDisk(ULONG disknum) {
  std::lock_guard<std::recursive_mutex> g(drive_lock());
  std::string root;
  int rc = drive_root((int)disknum, root);
  // The drive must be mapped, but its root need not exist.
  if (rc == ERROR_NOT_READY) rc = NO_ERROR;  // OS/2 lets a drive without medium become current
  if (rc != NO_ERROR) return ERROR_INVALID_DRIVE;
  // state() is enough here: drive_root already loaded the state under the same lock.
  state().current = (int)disknum;
  return NO_ERROR;
}

APIRET DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical) {
  if (!pdisknum || !plogical) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::recursive_mutex> g(drive_lock());
  DriveState& s = loaded();
  *pdisknum = (ULONG)s.current;
  ULONG map = 0;
  // Sets bit d-1 for each mapped drive, so a process with only C: and D: mapped gets 0xC.
  for (int d = 1; d <= 26; ++d)
    if (!s.roots[d].empty()) map |= 1u << (d - 1);
  *plogical = map;
  return NO_ERROR;
}

APIRET DosSetCurrentDir(PCSZ pszDir) {
  std::lock_guard<std::recursive_mutex> g(drive_lock());
  ResolvedPath p;
  int rc = resolve_path(pszDir, p);
  if (rc != NO_ERROR) return rc;
  if (!p.exists || !S_ISDIR(p.st.st_mode)) return ERROR_PATH_NOT_FOUND;
  set_current_dir(p.drive, p.actual);
  return NO_ERROR;
}

APIRET DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf) {
  if (!pcbBuf) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::recursive_mutex> g(drive_lock());
  // Zero asks for the current drive; 1 is A:.
  int drive = disknum == 0 ? current_drive() : (int)disknum;
  std::string root;
  int rc = drive_root(drive, root);
  // A drive that is not ready still reports its stored directory.
  if (rc == ERROR_INVALID_DRIVE) return rc;
  std::string text;
  // Components are joined with backslashes, without a drive letter or leading backslash: {"A","B"}
  // gives "A\B", and the root gives "".
  for (const std::string& c : current_dir(drive)) {
    if (!text.empty()) text += '\\';
    text += c;
  }
  ULONG need = (ULONG)text.size() + 1;
  // A null or short buffer gets the needed size, including the terminator, back in *pcbBuf.
  if (!pBuf || *pcbBuf < need) {
    *pcbBuf = need;
    return ERROR_BUFFER_OVERFLOW;
  }
  std::memcpy(pBuf, text.c_str(), need);
  return NO_ERROR;
}

// Produces an OS2_DRIVE_X entry with the resolved root for each mapped drive, plus the boot drive
// letter, in the same variable form load_locked reads. Free-space overrides and modules are not
// included.
int os2_drive_environment(std::vector<std::string>& entries) {
  std::lock_guard<std::recursive_mutex> g(drive_lock());
  DriveState& s = loaded();
  entries.clear();
  for (int d = 1; d <= 26; ++d)
    if (!s.roots[d].empty())
      entries.push_back(std::string("OS2_DRIVE_") + char('A' + d - 1) + "=" + s.roots[d]);
  entries.push_back(std::string("OS2_BOOT_DRIVE=") + char('A' + s.boot - 1));
  return NO_ERROR;
}
