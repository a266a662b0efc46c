/*
 * Reads the folder, program, shadow and object fields from the install header, substitutes
 * variables, cuts each field into fixed-size records and creates each record through
 * WinCreateObject with the update-if-exists flag. After each record is created, one install-log
 * line is written for it. The setup-string builders turn a record's parts into the text the shell
 * takes. split_object_records gives every record exactly its kind's part count, which the creators
 * rely on when they index parts.
 */
#include "workplace_objects.h"

#include <cstdio>

#include "install_header.h"
#include "log_line.h"
#include "os2.h"
#include "session_variables.h"
#include "state.h"

namespace {

// Parts per record of each kind.
constexpr size_t FOLDER_PARTS = 5;   // title, icon file, location, object id, setup
constexpr size_t PROGRAM_PARTS = 6;  // title, executable, icon file, location, object id, setup
constexpr size_t SHADOW_PARTS = 4;   // title, shadowed object, location, object id
constexpr size_t OBJECT_PARTS = 5;   // title, class name, location, object id, setup

// Every record from split_object_records is resized to its kind's part count, so each index used
// below stays in range; the pointer is valid only while the record lives.
const char* c(const std::vector<std::string>& parts, size_t i) { return parts[i].c_str(); }

// The location is part 2 for folders, shadows and objects but part 3 for programs; each log line
// carries the raw parts, not the built setup string.
void create_folder(const std::vector<std::string>& p) {
  WinCreateObject("WPFolder", c(p, 0), folder_setup_string(p).c_str(), c(p, 2), CO_UPDATEIFEXISTS);
  write_log_line("<WPSFolderAdd>,%s,%s,%s,%s,%s\r\n", c(p, 0), c(p, 1), c(p, 2), c(p, 3), c(p, 4));
}

void create_program(const std::vector<std::string>& p) {
  WinCreateObject("WPProgram", c(p, 0), program_setup_string(p).c_str(), c(p, 3), CO_UPDATEIFEXISTS);
  write_log_line("<WPSProgramAdd>,%s,%s,%s,%s,%s,%s\r\n", c(p, 0), c(p, 1), c(p, 2), c(p, 3), c(p, 4),
                 c(p, 5));
}

void create_shadow(const std::vector<std::string>& p) {
  WinCreateObject("WPShadow", c(p, 0), shadow_setup_string(p).c_str(), c(p, 2), CO_UPDATEIFEXISTS);
  write_log_line("<WPSShadowAdd>,%s,%s,%s,%s\r\n", c(p, 0), c(p, 1), c(p, 2), c(p, 3));
}

void create_object(const std::vector<std::string>& p) {
  // Without a class there is nothing to create; the record is logged anyway.
  if (!p[1].empty()) WinCreateObject(c(p, 1), c(p, 0), object_setup_string(p).c_str(), c(p, 2), CO_UPDATEIFEXISTS);
  write_log_line("<WPSObjectAdd>,%s,%s,%s,%s,%s\r\n", c(p, 0), c(p, 1), c(p, 2), c(p, 3), c(p, 4));
}

// A field stored empty creates and logs nothing, while a non-empty field whose substitution comes
// out empty still yields one record of empty parts.
void create_kind(int field, size_t parts, void (*create)(const std::vector<std::string>&)) {
  const char* stored = header_field(field);
  if (stored[0] == '\0') return;
  // Substitution comes first, so a comma brought in by a variable's value
  // separates parts like any other.
  for (const auto& record : split_object_records(substituted_text(stored), parts)) create(record);
}

}  // namespace

// A full record is closed only when another comma follows it. With n = 4, "a,b,c,d,e" gives
// {a,b,c,d} and {e,,,}, and "a,b" gives {a,b,,}.
std::vector<std::vector<std::string>> split_object_records(const std::string& field, size_t n) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  size_t start = 0;
  for (;;) {
    size_t comma = field.find(',', start);
    record.push_back(field.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    if (record.size() == n) {
      records.push_back(std::move(record));
      record.clear();
    }
    start = comma + 1;
  }
  record.resize(n);
  records.push_back(std::move(record));
  return records;
}

// Empty parts add no key: with icon x.ico, no object id and setup OPEN=DEFAULT the result is
// ICONFILE=x.ico;OPEN=DEFAULT.
std::string folder_setup_string(const std::vector<std::string>& p) {
  std::string setup;
  if (!p[1].empty()) setup += "ICONFILE=" + p[1];
  if (!p[3].empty()) setup += ";OBJECTID=" + p[3];
  if (!p[4].empty()) setup += ";" + p[4];
  return setup;
}

// EXENAME is always written, even when the executable part is empty.
std::string program_setup_string(const std::vector<std::string>& p) {
  std::string setup = "EXENAME=" + p[1];
  if (!p[2].empty()) setup += ";ICONFILE=" + p[2];
  if (!p[4].empty()) setup += ";OBJECTID=" + p[4];
  if (!p[5].empty()) setup += ";" + p[5];
  return setup;
}

std::string shadow_setup_string(const std::vector<std::string>& p) {
  std::string setup = "SHADOWID=" + p[1];
  if (!p[3].empty()) setup += ";OBJECTID=" + p[3];
  return setup + ";";
}

// The separator goes in only when both parts are present: id X and setup A=1 give OBJECTID=X;A=1,
// and an empty id gives just A=1.
std::string object_setup_string(const std::vector<std::string>& p) {
  std::string setup;
  if (!p[3].empty()) setup += "OBJECTID=" + p[3];
  if (!p[3].empty() && !p[4].empty()) setup += ";";
  setup += p[4];
  return setup;
}

void create_workplace_objects() {
  create_kind(FIELD_FOLDER_RECORDS, FOLDER_PARTS, create_folder);
  create_kind(FIELD_PROGRAM_RECORDS, PROGRAM_PARTS, create_program);
  create_kind(FIELD_SHADOW_RECORDS, SHADOW_PARTS, create_shadow);
  create_kind(FIELD_OBJECT_RECORDS, OBJECT_PARTS, create_object);
}
