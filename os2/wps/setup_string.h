// Setup strings of the Workplace Shell: "KEY=value;KEY=value;...". Keys are
// compared without regard to letter case, as the shell does; values are kept
// byte for byte.
#pragma once

#include <string>
#include <utility>
#include <vector>

using SetupPairs = std::vector<std::pair<std::string, std::string>>;

// Splits a setup string at ';'. Empty entries (as in a leading ';') are
// skipped; an entry without '=' becomes a key with an empty value.
SetupPairs parse_setup_string(const std::string& setup);

// Joins pairs back into "KEY=value;" form.
std::string format_setup_string(const SetupPairs& pairs);

// The value of key, or nullptr when absent (the last setting wins).
const std::string* setup_value(const SetupPairs& pairs, const std::string& key);

// Applies update over base: a key already present takes the new value in
// its place, a new key is appended.
void merge_setup(SetupPairs& base, const SetupPairs& update);
