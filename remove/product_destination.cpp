#include "product_destination.h"

#include <map>
#include <set>

#include "cp850.h"
#include "os2.h"

namespace {

// Names compared as the file system compares them: letter case of code
// page 850 folded.
std::string name_key(const std::string& path) {
  std::string key = path;
  for (char& c : key) c = static_cast<char>(cp850_upper(static_cast<unsigned char>(c)));
  return key;
}

std::string without_trailing_backslash(std::string path) {
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

// The folder's path with a backslash after it, a drive's root ("C:\") included.
std::string folder_prefix(const std::string& folder) {
  return folder.empty() || folder.back() == '\\' ? folder : folder + "\\";
}

bool is_below(const std::string& path_key, const std::string& prefix_key) {
  return path_key.size() > prefix_key.size() && path_key.compare(0, prefix_key.size(), prefix_key) == 0;
}

// The deepest folder that holds every file (its drive's root at least).
std::string common_folder(const std::vector<std::string>& files) {
  std::string common = files[0].substr(0, files[0].rfind('\\') + 1);
  for (const std::string& file : files) {
    const std::string folder = file.substr(0, file.rfind('\\') + 1);
    const std::string a = name_key(common), b = name_key(folder);
    size_t same = 0;
    while (same < a.size() && same < b.size() && a[same] == b[same]) ++same;
    common = common.substr(0, common.rfind('\\', same == 0 ? 0 : same - 1) + 1);
  }
  return without_trailing_backslash(common);
}

// The keys of every path the product's lines name and of the folders on
// their way: a folder made to hold the product's files is the product's even
// when the installer wrote no line for it.
std::set<std::string> named_keys(const std::vector<std::string>& product_paths) {
  std::set<std::string> named;
  for (const std::string& path : product_paths) {
    const std::string key = name_key(without_trailing_backslash(path));
    for (size_t at = key.find('\\', 3); at != std::string::npos; at = key.find('\\', at + 1))
      named.insert(key.substr(0, at));
    named.insert(key);
  }
  return named;
}

// True when the folder holds, on disk now, nothing but what the product's
// lines name. A folder that is gone holds nothing; one that cannot be read
// cannot be shown to qualify.
bool holds_only_named(const std::string& folder, const std::set<std::string>& named) {
  const std::string prefix = folder_prefix(folder);
  const std::string pattern = prefix + "*";
  const ULONG every_entry = FILE_DIRECTORY | FILE_HIDDEN | FILE_SYSTEM | FILE_READONLY | FILE_ARCHIVED;
  HDIR handle = HDIR_CREATE;
  FILEFINDBUF3 entry;
  ULONG count = 1;
  const APIRET rc = DosFindFirst(pattern.c_str(), &handle, every_entry, &entry, sizeof entry, &count, FIL_STANDARD);
  if (rc == ERROR_NO_MORE_FILES || rc == ERROR_PATH_NOT_FOUND || rc == ERROR_FILE_NOT_FOUND ||
      rc == ERROR_INVALID_DRIVE)
    return true;
  if (rc != NO_ERROR) return false;
  bool only_named = true;
  do {
    const std::string name(entry.achName, entry.cchName);
    if (name != "." && name != ".." && !named.count(name_key(prefix + name))) only_named = false;
    count = 1;
  } while (only_named && DosFindNext(handle, &entry, sizeof entry, &count) == NO_ERROR);
  DosFindClose(handle);
  return only_named;
}

// The path of the folder as the first of the files below it spells it.
std::string spelled_as_logged(const std::string& folder_key, const std::vector<std::string>& files) {
  for (const std::string& file : files)
    if (is_below(name_key(file), folder_prefix(folder_key))) return file.substr(0, folder_key.size());
  return folder_key;
}

}  // namespace

std::string destination_of(const std::vector<std::string>& files, const std::vector<std::string>& product_paths) {
  std::map<std::string, std::vector<std::string>> groups;
  for (const std::string& file : files) {
    const size_t second = file.find('\\', 3);
    groups[name_key(file.substr(0, second == std::string::npos ? 3 : second))].push_back(file);
  }
  const std::vector<std::string>* largest = nullptr;
  for (const auto& group : groups)
    if (largest == nullptr || group.second.size() > largest->size()) largest = &group.second;
  if (largest == nullptr) return std::string();
  const std::vector<std::string>& group = *largest;
  const std::string fallback = common_folder(group);
  // A line without a drive names no place on disk to look at.
  if (fallback.size() < 3 || fallback[1] != ':' || fallback[2] != '\\') return fallback;

  const std::set<std::string> named = named_keys(product_paths);
  std::string folder = name_key(fallback);
  for (;;) {
    if (holds_only_named(folder, named)) return spelled_as_logged(folder, group);
    // One level down, towards the subfolder that holds most of the group
    // (the first one met of equals); only a folder with half of it counts.
    const std::string prefix = folder_prefix(folder);
    std::map<std::string, size_t> held;
    std::vector<std::string> met;  // subfolders in the order the log names them
    for (const std::string& file : group) {
      const std::string key = name_key(file);
      if (!is_below(key, prefix)) continue;
      const size_t end = key.find('\\', prefix.size());
      if (end == std::string::npos) continue;  // a file of the folder itself
      const std::string child = key.substr(0, end);
      if (held[child]++ == 0) met.push_back(child);
    }
    const std::string* most = nullptr;
    for (const std::string& child : met)
      if (most == nullptr || held[child] > held[*most]) most = &child;
    if (most == nullptr || 2 * held[*most] < group.size()) return fallback;
    folder = *most;
  }
}
