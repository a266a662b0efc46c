/*
 * Checks the install base path and each stored member name against the installer's file layer,
 * returning a sentence about the first problem found or an empty string. Both public checks share
 * parts_problem, which splits a path at backslashes and asks os2_check_name_part about each part,
 * and length_problem, which compares the whole path with CCHMAXPATH. A member name first has every
 * "USERDIR" replaced by CHECKED_DESTINATION; a name with a drive is then checked on its own, and a
 * name without one is checked and then measured joined below base.
 */
#include "install_names.h"

#include <cctype>

#include "os2.h"

namespace {

bool has_drive(const std::string& path) {
  return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Checks the parts of a path from `from` on, split at backslashes.
std::string parts_problem(const std::string& path, size_t from) {
  size_t start = from;
  // Looping while start <= size lets a trailing backslash yield a final empty part: "A\" splits
  // into "A" and "", which is reported as empty.
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part.empty()) return "has an empty part (two backslashes, or one at an end)";
    if (part == "." || part == "..") return "has a part " + quoted(part) + ", which would name another folder";
    switch (os2_check_name_part(part.data(), part.size(), false)) {
      case NO_ERROR: break;
      case ERROR_FILENAME_EXCED_RANGE:
        return "has a part of " + std::to_string(part.size()) + " characters; a name holds at most " +
               std::to_string(CCHMAXPATHCOMP - 1);
      default:
        return "has a part " + quoted(part) +
               " with a character no name may hold (< > | \" : * ? or a control character)";
    }
    start = end + 1;
  }
  return "";
}

std::string length_problem(const std::string& full) {
  // A path of CCHMAXPATH characters or more fails, since one holds at most CCHMAXPATH - 1; the
  // message quotes only the first 60 characters.
  if (full.size() < CCHMAXPATH) return "";
  return "gives the path " + quoted(full.substr(0, 60) + "...") + " of " + std::to_string(full.size()) +
         " characters; a path holds at most " + std::to_string(CCHMAXPATH - 1);
}

}  // namespace

std::string base_path_problem(const std::string& base) {
  if (!has_drive(base) || base.size() < 3 || base[2] != '\\')
    return "must be a full path with a drive and its root, such as C:\\ or C:\\APPS, not " + quoted(base);
  if (base.size() > 3)
    if (std::string why = parts_problem(base, 3); !why.empty()) return why;
  return length_problem(base);
}

std::string member_name_problem(const std::string& name, const std::string& base) {
  std::string path;
  for (size_t at = 0; at < name.size();) {
    // The match is case sensitive, so "USERDIR\X" becomes "C:\QRX\X" and is then checked as a
    // drive path, but "userdir" is kept as written.
    if (name.compare(at, 7, "USERDIR") == 0) {
      path += CHECKED_DESTINATION;
      at += 7;
    } else {
      path += name[at++];
    }
  }
  if (has_drive(path)) {
    if (path.size() < 4 || path[2] != '\\') return "names a drive without its root";
    if (std::string why = parts_problem(path, 3); !why.empty()) return why;
    return length_problem(path);
  }
  if (path.empty()) return "is empty";
  if (std::string why = parts_problem(path, 0); !why.empty()) return why;
  // A backslash is added only when base lacks one, so "C:\" with "A" gives "C:\A" rather than
  // "C:\\A".
  return length_problem(base + (!base.empty() && base.back() == '\\' ? "" : "\\") + path);
}
