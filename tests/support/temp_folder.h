// A fresh folder below $TMPDIR (or /tmp), removed with everything in it,
// read-only entries included, when the object goes.
#pragma once

#include <string>

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  // Path of an entry below the folder.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // Writes bytes to an entry below the folder (creating its folders) and
  // returns the entry's path.
  std::string write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};
