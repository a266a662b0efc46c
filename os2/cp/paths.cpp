// Translation of OS/2 paths (drive letter, backslashes, per-drive current
// directory, names without regard to case, code page 850) into host paths
// (UTF-8).
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cctype>
#include <cstring>

#include "cp850.h"
#include "cp_internal.h"
#include "folder_names.h"

namespace os2cp {
namespace {

// Longer inputs are refused before any work; the fully qualified result is
// held to the OS/2 limit below.
constexpr size_t kMaxInput = 4096;

bool is_sep(char c) { return c == '\\' || c == '/'; }

// Finds an entry of a host folder by its OS/2 name (code page 850; on the
// host the names are UTF-8): exact spelling first, then the first (in byte
// order) that differs only in letter case. Fills entry with the entry's own
// status (a link is not followed), which answers every later question about
// it without another call. dir_status: the folder's, when known.
bool lookup(const std::string& dir, const struct stat* dir_status, const std::string& name, std::string& found_host,
            struct stat& entry) {
  const std::string host_name = cp850_to_utf8(name);
  if (lstat((dir + "/" + host_name).c_str(), &entry) == 0) {
    found_host = host_name;
    return true;
  }
  // Gone since the folder was read: as if it had never been there.
  return find_name_nocase(dir, dir_status, name, found_host) &&
         lstat((dir + "/" + found_host).c_str(), &entry) == 0;
}

bool inside_folder(const std::string& path, const std::string& folder) {
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            (folder == "/" || path[folder.size()] == '/'));
}

// Whether a symbolic link at host resolves to something inside the drive
// folder root (a dangling link does not).
bool link_stays_inside(const std::string& host, const std::string& root) {
  char target[PATH_MAX], folder[PATH_MAX];
  if (!realpath(host.c_str(), target) || !realpath(root.c_str(), folder)) return false;
  return inside_folder(target, folder);
}

// Host path of the first n OS/2 names below root.
std::string join(const std::string& root, const std::vector<std::string>& parts, size_t n) {
  std::string out = root;
  for (size_t i = 0; i < n && i < parts.size(); ++i) out += "/" + cp850_to_utf8(parts[i]);
  return out;
}

std::string full(int drive, const std::vector<std::string>& parts) {
  std::string out;
  out += char('A' + drive - 1);
  out += ":\\";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '\\';
    out += parts[i];
  }
  return out;
}

}  // namespace

bool names_equal_nocase(const std::string& a, const std::string& b) { return cp850_equal_nocase(a, b); }

std::string ResolvedPath::host_parent() const {
  return given.empty() ? root : join(root, actual, actual.size() - 1);
}
std::string ResolvedPath::full_given() const { return full(drive, given); }
std::string ResolvedPath::full_actual() const { return full(drive, actual); }
const std::string& ResolvedPath::last_name() const {
  static const std::string empty;
  return given.empty() ? empty : given.back();
}

int resolve_path(const char* os2_path, ResolvedPath& out, int flags) {
  out = ResolvedPath();
  if (!os2_path) return ERROR_INVALID_PARAMETER;
  size_t len = strnlen(os2_path, kMaxInput + 1);
  if (len > kMaxInput) return ERROR_FILENAME_EXCED_RANGE;
  if (len == 0) return ERROR_PATH_NOT_FOUND;
  std::string text(os2_path, len);

  std::lock_guard<std::recursive_mutex> g(drive_lock());
  size_t pos = 0;
  int drive;
  if (text.size() >= 2 && text[1] == ':') {
    if (!std::isalpha((unsigned char)text[0])) return ERROR_INVALID_DRIVE;
    drive = std::toupper((unsigned char)text[0]) - 'A' + 1;
    pos = 2;
  } else {
    if (text.size() >= 2 && is_sep(text[0]) && is_sep(text[1])) return ERROR_BAD_NETPATH;
    drive = current_drive();
  }
  int rc = drive_root(drive, out.root);
  if (rc != NO_ERROR) return rc;
  out.drive = drive;

  std::vector<std::string> parts;
  if (pos < text.size() && is_sep(text[pos])) {
    ++pos;
  } else {
    parts = current_dir(drive);
  }
  // Split the rest; "." stays, ".." goes up but never above the root.
  std::vector<std::string> raw;
  std::string cur;
  for (size_t i = pos; i <= text.size(); ++i) {
    if (i == text.size() || is_sep(text[i])) {
      raw.push_back(cur);
      cur.clear();
    } else {
      cur += text[i];
    }
  }
  for (size_t i = 0; i < raw.size(); ++i) {
    const std::string& c = raw[i];
    bool last = i + 1 == raw.size();
    if (c.empty()) {
      if (last) break;  // a trailing separator names the directory itself
      continue;
    }
    if (c == ".") continue;
    if (c == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    bool wild_ok = (flags & RESOLVE_WILDCARD_LAST) && last;
    if (int bad = os2_check_name_part(c.data(), c.size(), wild_ok)) return bad;
    parts.push_back(c);
  }
  if (full(drive, parts).size() >= CCHMAXPATH) return ERROR_FILENAME_EXCED_RANGE;

  out.given = parts;
  out.actual = parts;
  std::string host = out.root;
  bool alive = true;
  out.parent_is_dir = true;
  bool wildcard_last = (flags & RESOLVE_WILDCARD_LAST) != 0;
  // Status of host as far as it is resolved (links followed); one lstat per
  // component serves the lookup, the link check and "is it a folder".
  struct stat st {};
  bool have_st = false;
  for (size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    const struct stat folder = st;  // of host, a folder, when i > 0
    have_st = false;
    if (alive && !(last && wildcard_last)) {
      std::string found;
      struct stat entry;
      if (!lookup(host, i > 0 ? &folder : nullptr, parts[i], found, entry)) {
        alive = false;
      } else {
        utf8_to_cp850(found, &out.actual[i]);  // found through that conversion
        const std::string at = host + "/" + found;
        if (S_ISLNK(entry.st_mode) && !link_stays_inside(at, out.root)) {
          // Never followed: a directory on the way is missing, a last
          // component is free to be created (in place of the link).
          out.link_out = last;
          alive = false;
        } else {
          out.existing = i + 1;
          if (!S_ISLNK(entry.st_mode)) {
            st = entry;
            have_st = true;
          } else {
            have_st = stat(at.c_str(), &st) == 0;
          }
        }
      }
    } else {
      alive = false;
    }
    host += "/" + cp850_to_utf8(out.actual[i]);
    if (!last && (!alive || !have_st || !S_ISDIR(st.st_mode))) {
      out.parent_is_dir = false;
      alive = false;
    }
  }
  out.host = host;
  if (parts.empty()) {
    if (stat(host.c_str(), &out.st) == 0) out.exists = true;
  } else if (alive && !wildcard_last && have_st) {
    out.st = st;
    out.exists = true;
  }
  return NO_ERROR;
}

int missing_error(const ResolvedPath& p) {
  return p.parent_is_dir ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

bool replace_link_out(const ResolvedPath& p) {
  if (!p.link_out) return true;
  return ::unlink(p.host.c_str()) == 0 || errno == ENOENT;
}

// OS/2 wildcards: '*' takes any run of characters, '?' one character (or
// none before a dot or at the end of the name), and a '.' in the pattern
// also matches the end of a name without one, so "*.*" finds every name.
bool wildcard_match(const char* p, const char* n) {
  while (*p) {
    if (*p == '*') {
      while (*p == '*') ++p;
      if (!*p) return true;
      for (const char* s = n;; ++s) {
        if (wildcard_match(p, s)) return true;
        if (!*s) return false;
      }
    }
    if (*p == '?') {
      if (*n && wildcard_match(p + 1, n + 1)) return true;
      if (*n && *n != '.') return false;
      ++p;  // before a dot or at the end '?' may stand for nothing
      continue;
    }
    if (*p == '.' && !*n) {
      ++p;
      continue;
    }
    if (cp850_upper((unsigned char)*p) != cp850_upper((unsigned char)*n)) return false;
    ++p;
    ++n;
  }
  return *n == '\0';
}

}  // namespace os2cp

using namespace os2cp;

int os2_check_name_part(const char* part, size_t length, bool wildcards) {
  if (length >= CCHMAXPATHCOMP) return ERROR_FILENAME_EXCED_RANGE;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(part[i]);
    if (c < 0x20 || c == '<' || c == '>' || c == '|' || c == '"' || c == ':') return ERROR_INVALID_NAME;
    if (!wildcards && (c == '*' || c == '?')) return ERROR_INVALID_NAME;
  }
  return NO_ERROR;
}

int os2_host_path(const char* os2_path, std::string& host_path) {
  ResolvedPath p;
  int rc = resolve_path(os2_path, p);
  if (rc == NO_ERROR) host_path = p.host;
  return rc;
}

int os2_full_path(const char* os2_path, std::string& full_path) {
  ResolvedPath p;
  int rc = resolve_path(os2_path, p);
  if (rc == NO_ERROR) full_path = p.full_given();
  return rc;
}

int os2_path_from_host(const char* host_path, std::string& os2_path) {
  if (!host_path) return ERROR_INVALID_PARAMETER;
  std::string h(host_path);
  char real[PATH_MAX];
  if (realpath(host_path, real)) h = real;
  // The drive whose folder is the longest prefix holds the path.
  int best = 0;
  std::string best_root;
  for (int d = 1; d <= 26; ++d) {
    std::string root;
    if (drive_root(d, root) != NO_ERROR) continue;
    char rr[PATH_MAX];
    if (realpath(root.c_str(), rr)) root = rr;
    if (inside_folder(h, root) && root.size() > best_root.size()) {
      best = d;
      best_root = root;
    }
  }
  if (!best) return ERROR_PATH_NOT_FOUND;
  std::string rest;
  if (!utf8_to_cp850(h.substr(best_root.size()), &rest)) return ERROR_INVALID_NAME;  // no OS/2 name for it
  std::string out;
  out += char('A' + best - 1);
  out += ':';
  if (rest.empty()) out += '\\';
  for (char c : rest) out += c == '/' ? '\\' : c;
  if (out.size() > 3 && out.back() == '\\') out.pop_back();
  os2_path = out;
  return NO_ERROR;
}
