/*
 * Parses the line-based installer description into its thirteen header fields and an ordered list
 * of packages, stopping at the first syntax error with a path:line message. Lines before the first
 * "[package]" set header fields. Every later line belongs to the most recent package, so header
 * fields cannot follow packages. Folder and archive paths are resolved against the description's
 * folder, and the rules that span a whole package are checked after the file is read.
 */
#include "payload_description.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

const char* const kFieldKeys[DESCRIPTION_FIELDS] = {
    "product", "version", "title", "base-path", "folders", "programs", "shadows",
    "objects", "set-entries", "path-entries", "config-lines", "bitmap-width", "bitmap-height"};

std::string trimmed(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

int field_of_key(const std::string& key) {
  for (int n = 0; n < DESCRIPTION_FIELDS; ++n)
    if (key == kFieldKeys[n]) return n;
  return -1;
}

}  // namespace

const char* description_key(int field) {
  return field >= 0 && field < DESCRIPTION_FIELDS ? kFieldKeys[field] : "?";
}

int read_payload_description(const std::string& path, PayloadDescription& description, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open the description " + path + ": " + std::strerror(errno);
    return 1;
  }
  fs::path base = fs::absolute(fs::path(path)).parent_path();
  description = PayloadDescription{};
  bool field_set[DESCRIPTION_FIELDS] = {};
  bool in_package = false;
  bool package_key_set[4] = {};  // name, folder, archive, solid

  auto fail = [&](int line, const std::string& text) {
    error = path + ":" + std::to_string(line) + ": " + text;
    return 1;
  };

  std::string raw;
  for (int line = 1; std::getline(in, raw); ++line) {
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::string text = trimmed(raw);
    // A '#' starts a comment only at the start of the trimmed line; a '#' inside a value is kept.
    if (text.empty() || text[0] == '#') continue;
    if (text == "[package]") {
      description.packages.push_back(PackageSpec{});
      description.packages.back().line = line;
      in_package = true;
      for (bool& set : package_key_set) set = false;
      continue;
    }
    size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
      return fail(line, "expected KEY = VALUE, KEY += VALUE or [package]");
    // The check above guarantees equals is at least 1, so the byte before it exists. For "programs
    // += abc" the key is "programs" and the value "abc".
    bool append = text[equals - 1] == '+';
    std::string key = trimmed(text.substr(0, append ? equals - 1 : equals));
    std::string value = trimmed(text.substr(equals + 1));

    if (!in_package) {
      int field = field_of_key(key);
      if (field < 0) return fail(line, "unknown header key \"" + key + "\"");
      // A value is set once with "=" and can then only grow with "+=". Appended text is joined
      // with no separator, so "folders = ab" followed by "folders += cd" gives "abcd".
      if (append && !field_set[field])
        return fail(line, "\"" + key + " +=\" continues a value that was never set");
      if (!append && field_set[field])
        return fail(line, "\"" + key + "\" is set twice (use += to continue a value)");
      description.fields[field] = append ? description.fields[field] + value : value;
      field_set[field] = true;
      continue;
    }

    PackageSpec& package = description.packages.back();
    static const char* const kPackageKeys[] = {"name", "folder", "archive", "solid"};
    int which = -1;
    for (int k = 0; k < 4; ++k)
      if (key == kPackageKeys[k]) which = k;
    if (which < 0) return fail(line, "unknown package key \"" + key + "\" (name, folder, archive or solid)");
    // Only the name may be continued. The set flag is not checked for "+=", so a name may begin
    // with "+=" and start from empty.
    if (append && which != 0) return fail(line, "\"+=\" only continues a package name");
    if (!append && package_key_set[which]) return fail(line, "\"" + key + "\" is set twice in this package");
    package_key_set[which] = true;
    switch (which) {
      case 0:
        package.name = append ? package.name + value : value;
        break;
      case 1:
      case 2: {
        if (value.empty()) return fail(line, "\"" + key + "\" needs a path");
        // Relative paths are joined to the description's folder and then normalised. With the
        // description at /work/x/desc.txt, "../misc" becomes /work/misc.
        fs::path where = fs::path(value).is_absolute() ? fs::path(value) : base / value;
        (which == 1 ? package.folder : package.archive) = where.lexically_normal().string();
        break;
      }
      default:
        if (value == "yes")
          package.solid = true;
        else if (value == "no")
          package.solid = false;
        else
          return fail(line, "solid must be yes or no");
    }
  }

  // This runs after the whole file is read, so a package's keys may come in any order. The message
  // points at the package's "[package]" line.
  for (const PackageSpec& package : description.packages) {
    if (package.folder.empty() == package.archive.empty())
      return fail(package.line, "a package needs either \"folder\" or \"archive\", not both");
    if (!package.archive.empty() && package.solid)
      return fail(package.line, "\"solid\" applies to folders; a ready-made archive is used as it is");
  }
  return 0;
}
