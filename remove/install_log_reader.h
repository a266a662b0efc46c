// Reads the install log back as sections of tagged lines, for programs that
// act on what earlier runs recorded (the removal program, its listings).
// A section starts only at a line that begins with "["; a last line without
// its line end is one being written or cut off and is left out.
#pragma once

#include <string>
#include <vector>

struct LogLine {
  std::string tag;    // "<FileInst>", "<End>", ...; empty for a line without a tag
  std::string value;  // the text after the tag's comma, as written
};

struct LogSection {
  std::string product;  // between "[" and the last "]"
  std::string version;  // the "<Version>" line's value
  bool removal = false; // "<Remove>" instead of "<Start>": written by a removal
  bool ended = false;   // "<End>" reached
  std::vector<LogLine> lines;  // the lines after the head, "<End>" excluded
};

// Splits log text into sections. Lines before the first section head are
// not part of any section.
std::vector<LogSection> parse_install_log(const std::string& text);

// Reads the log at an OS/2 path. 0, 1 when the file exists but cannot be
// read, -1 when there is no log at all (nothing was ever installed).
int read_install_log(const char* os2_path, std::vector<LogSection>& sections);

// The fields of a value cut at commas, at most `count` of them: the last one
// keeps any further commas.
std::vector<std::string> split_log_fields(const std::string& value, size_t count);
