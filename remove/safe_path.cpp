/*
 * Maps an OS/2 path to its host path. It refuses a path without a drive, one on a drive with no
 * host path, one outside its drive's folder, and one that passes through a symbolic link.
 */
#include "safe_path.h"

#include <sys/stat.h>

#include "os2.h"

bool safe_host_path(const std::string& os2_path, std::string& host, std::string& why) {
  const bool qualified = os2_path.size() >= 3 && os2_path[1] == ':' && os2_path[2] == '\\' &&
                         ((os2_path[0] >= 'A' && os2_path[0] <= 'Z') || (os2_path[0] >= 'a' && os2_path[0] <= 'z'));
  if (!qualified) {
    why = "not a full path with a drive";
    return false;
  }
  std::string root;
  if (os2_host_path(os2_path.substr(0, 3).c_str(), root) != 0 || os2_host_path(os2_path.c_str(), host) != 0) {
    why = "its drive is not there";
    return false;
  }
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  // The prefix must end at a '/': with a root of /r/c, /r/c/APP passes and /r/cd/APP fails.
  if (host.compare(0, root.size(), root) != 0 || (host.size() > root.size() && host[root.size()] != '/')) {
    why = "it lies outside its drive";
    return false;
  }
  // Checks each prefix that ends at a '/', then the whole path. The first one missing ends the
  // walk, since nothing under it can exist.
  for (size_t at = root.size() + 1; at <= host.size(); ++at) {
    if (at != host.size() && host[at] != '/') continue;
    struct stat status {};
    const std::string part = host.substr(0, at);
    if (lstat(part.c_str(), &status) != 0) return true;  // nothing further exists
    if (S_ISLNK(status.st_mode)) {
      why = "a symbolic link is on its way (" + part + ")";
      return false;
    }
  }
  return true;
}
