/*
 * Makes a unique folder below $TMPDIR or /tmp with mkdtemp and, when the object goes, removes it
 * with everything inside. Entries are made owner-accessible first so that read-only files and
 * folders cannot stop the removal.
 */
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "test_files.h"

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  const char* base = getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp; mkdtemp replaces the six X's in place.
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kx-test-XXXXXX";
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  // Without its folder a test would write into the current one.
  if (path_.empty()) ADD_FAILURE() << "cannot make a temporary folder from " << pattern;
}

TempFolder::~TempFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  // Read-only files and folders must not stop the clean-up.
  for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored))
    if (!it->is_symlink(ignored)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

std::string TempFolder::write(const std::string& name, const std::string& bytes) const {
  const std::string path = *this / name;
  write_file(path, bytes);
  return path;
}
