// apply_config_changes: header fields 10, 8 and 9 cut into their parts and
// applied to the CONFIG.SYS table in that order.
#include <cstdlib>
#include <string>
#include <vector>

#include "config_sys.h"
#include "install_header.h"
#include "session_variables.h"
#include "state.h"

namespace {

// The field's parts at every comma. There is no quoting: a part never holds
// a comma. The working copy has no length bound.
std::vector<std::string> split_at_commas(const std::string& field) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t comma = field.find(',', start);
    if (comma == std::string::npos) break;
    parts.push_back(field.substr(start, comma - start));
    start = comma + 1;
  }
  parts.push_back(field.substr(start));
  return parts;
}

void add_substituted_line(const std::string& part) {
  char* line = substitute_variables(part.c_str());
  add_config_line(line != nullptr ? line : part.c_str());
  free(line);
}

// Field 10: every part followed by a comma is a line, even an empty one; the
// text after the last comma only when it is not empty.
void apply_lines(const std::string& field) {
  std::vector<std::string> parts = split_at_commas(field);
  for (size_t i = 0; i + 1 < parts.size(); ++i) add_substituted_line(parts[i]);
  if (!parts.back().empty()) add_substituted_line(parts.back());
}

// Mode of a SET group: its first character minus '0'; an absent or empty
// mode part is not 1.
int32_t mode_of(const std::string& part) { return part.empty() ? -'0' : part[0] - '0'; }

// Field 8: groups of name, value, mode. The last group has no comma after
// its mode; it is ignored when it is empty or has no value.
void apply_set_entries(const std::string& field) {
  std::vector<std::string> parts = split_at_commas(field);
  size_t complete = (parts.size() - 1) / 3;  // groups closed by their third comma
  for (size_t g = 0; g < complete; ++g)
    set_config_variable(parts[3 * g].c_str(), parts[3 * g + 1].c_str(), mode_of(parts[3 * g + 2]));
  size_t last = complete * 3;
  size_t left = parts.size() - last;
  if (left >= 2 && !parts[last + 1].empty())
    set_config_variable(parts[last].c_str(), parts[last + 1].c_str(), left >= 3 ? mode_of(parts[last + 2]) : -'0');
}

// Field 9: groups of statement name and value, handled like field 8.
void apply_path_entries(const std::string& field) {
  std::vector<std::string> parts = split_at_commas(field);
  size_t complete = (parts.size() - 1) / 2;
  for (size_t g = 0; g < complete; ++g)
    append_to_path_statement(parts[2 * g].c_str(), parts[2 * g + 1].c_str());
  size_t last = complete * 2;
  if (parts.size() - last >= 2 && !parts[last + 1].empty())
    append_to_path_statement(parts[last].c_str(), parts[last + 1].c_str());
}

}  // namespace

int apply_config_changes() {
  // Nothing is changed or logged when CONFIG.SYS cannot be read.
  if (read_config_sys(config_sys_path) != 0) return 1;
  const std::string lines = header_field(FIELD_CONFIG_LINES);
  const std::string set_entries = header_field(FIELD_SET_ENTRIES);
  const std::string path_entries = header_field(FIELD_PATH_ENTRIES);
  if (!lines.empty()) apply_lines(lines);
  if (!set_entries.empty()) apply_set_entries(set_entries);
  if (!path_entries.empty()) apply_path_entries(path_entries);
  return write_config_sys(config_sys_path);
}
