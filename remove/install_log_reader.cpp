/*
 * Turns the install log's text into sections of tagged lines. parse_install_log cuts the text into
 * lines, starts a section at each "[" line, reads the "<Version>" and "<Start>" or "<Remove>" head
 * lines by their position, and keeps every later line until "<End>". read_install_log loads the
 * whole file and hands it to parse_install_log, and split_log_fields cuts a line's value into
 * fields.
 */
#include "install_log_reader.h"

#include <cerrno>
#include <cstdio>

#include "os2.h"

namespace {

// A line that does not begin with "<", or has no ">", has no tag and keeps its whole text as its
// value; "<Version>,1.2" gives the tag "<Version>" and the value "1.2".
LogLine tagged_line(const std::string& text) {
  LogLine line;
  if (text.empty() || text[0] != '<') {
    line.value = text;
    return line;
  }
  const size_t close = text.find('>');
  if (close == std::string::npos) {
    line.value = text;
    return line;
  }
  line.tag = text.substr(0, close + 1);
  if (close + 1 < text.size() && text[close + 1] == ',') line.value = text.substr(close + 2);
  else line.value = text.substr(close + 1);
  return line;
}

}  // namespace

std::vector<LogSection> parse_install_log(const std::string& text) {
  std::vector<LogSection> sections;
  LogSection* current = nullptr;
  int head_lines = 0;  // lines of the head read so far: 1 after "[", 2 after "<Version>"
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) break;  // no line end: being written or cut off
    std::string line = text.substr(start, end - start);
    while (!line.empty() && line.back() == '\r') line.pop_back();
    start = end + 1;

    if (!line.empty() && line[0] == '[') {
      LogSection section;
      const size_t close = line.rfind(']');
      // For "[Prod]" close is 5, so the product is the 4 characters from index 1; with no "]" the
      // rest of the line is taken.
      section.product = line.substr(1, close == std::string::npos || close == 0 ? std::string::npos : close - 1);
      sections.push_back(std::move(section));
      current = &sections.back();
      head_lines = 1;
      continue;
    }
    // Lines before the first head, or after a section's "<End>", belong to no section.
    if (current == nullptr || current->ended) continue;
    LogLine tagged = tagged_line(line);
    if (head_lines == 1 && tagged.tag == "<Version>") {
      current->version = tagged.value;
      head_lines = 2;
      continue;
    }
    if (head_lines == 2 && (tagged.tag == "<Start>" || tagged.tag == "<Remove>")) {
      current->removal = tagged.tag == "<Remove>";
      head_lines = 3;
      continue;
    }
    // Any other line ends the head, so a "<Version>" met later is kept as an ordinary line.
    head_lines = 3;
    if (tagged.tag == "<End>") {
      current->ended = true;
      continue;
    }
    current->lines.push_back(std::move(tagged));
  }
  return sections;
}

int read_install_log(const char* os2_path, std::vector<LogSection>& sections) {
  sections.clear();
  FILE* file = os2_fopen(os2_path, "rb");
  // Only a missing file counts as no log; any other open failure counts as unreadable.
  if (file == nullptr) return errno == ENOENT ? -1 : 1;
  std::string text;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return 1;
  sections = parse_install_log(text);
  return 0;
}

std::vector<std::string> split_log_fields(const std::string& value, size_t count) {
  std::vector<std::string> fields;
  size_t start = 0;
  // Stops one field short of count, so the last field takes the rest: count 3 turns "a,b,c,d" into
  // "a", "b" and "c,d".
  while (fields.size() + 1 < count) {
    const size_t comma = value.find(',', start);
    if (comma == std::string::npos) break;
    fields.push_back(value.substr(start, comma - start));
    start = comma + 1;
  }
  fields.push_back(value.substr(start));
  return fields;
}
