/*
 * Parses, formats and merges setup strings as ordered key/value vectors. Every key lookup goes
 * through same_key, a case-insensitive comparison of keys of equal length; the spelling of keys
 * and the bytes of values are kept as given.
 */
#include "setup_string.h"

#include <strings.h>

namespace {

bool same_key(const std::string& a, const std::string& b) {
  // Equal lengths are checked first, so strncasecmp compares whole keys and "ICON" never matches
  // "ICONFILE".
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

SetupPairs parse_setup_string(const std::string& setup) {
  SetupPairs pairs;
  size_t start = 0;
  // The <= test lets the text after the last ';' be read as an entry; e.g. "A=1;B" gives A=1 and B
  // with an empty value.
  while (start <= setup.size()) {
    size_t end = setup.find(';', start);
    if (end == std::string::npos) end = setup.size();
    if (end > start) {
      std::string entry = setup.substr(start, end - start);
      // Only the first '=' splits, so "URL=a=b" gives the key URL and the value "a=b".
      size_t eq = entry.find('=');
      if (eq == std::string::npos)
        pairs.emplace_back(entry, std::string());
      else
        pairs.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
    }
    start = end + 1;
  }
  return pairs;
}

std::string format_setup_string(const SetupPairs& pairs) {
  std::string out;
  for (const auto& [key, value] : pairs) out += key + "=" + value + ";";
  return out;
}

const std::string* setup_value(const SetupPairs& pairs, const std::string& key) {
  const std::string* found = nullptr;
  // Every pair is scanned and the last match is kept.
  for (const auto& [k, v] : pairs)
    if (same_key(k, key)) found = &v;
  return found;
}

void merge_setup(SetupPairs& base, const SetupPairs& update) {
  for (const auto& [key, value] : update) {
    bool replaced = false;
    // Every duplicate of the key in base is replaced, not only the first one.
    for (auto& [k, v] : base) {
      if (same_key(k, key)) {
        v = value;
        replaced = true;
      }
    }
    // Example: base A=1 merged with update a=2;B=3 gives A=2;B=3, keeping the key spelling of
    // base.
    if (!replaced) base.emplace_back(key, value);
  }
}
