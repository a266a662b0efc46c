/*
 * Holds the placeholder table and replaces placeholders in texts. replace_all copies a text while
 * swapping each occurrence of one name, and substitute_variables runs it once per table entry, in
 * table order. Results come back as malloc copies, or as a std::string that falls back to the
 * input text when the copy fails.
 */
#include "session_variables.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "state.h"

const char win_path[] = "C:\\OS2\\MDOS\\WINOS2";
const char winj_path[] = "C:\\OS2\\MDOS\\WINJOS2";
const char wint_path[] = "C:\\OS2\\MDOS\\WINTOS2";
const char winh_path[] = "C:\\OS2\\MDOS\\WINHOS2";
const char program_version[] = "7.0.0";
const char primary_display[] = "SVGA";

namespace {
// Never set during a run: their names are simply removed.
const char any_string[] = "";
const char web_version[256] = "";
const char web_date[256] = "";
const char web_location1[256] = "";
const char web_location2[256] = "";
const char web_location3[256] = "";
const char web_location4[256] = "";

char* copy_out(const std::string& text) {
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}
}  // namespace

const SessionVariable session_variables[SESSION_VARIABLE_COUNT] = {
    {"%INSTALLPATH%", install_base_path},
    {"%BOOTDRIVE%", boot_drive_letter},
    {"%ANYSTRING%", any_string},
    {"%WINPATH%", win_path},
    {"%WINJPATH%", winj_path},
    {"%WINTPATH%", wint_path},
    {"%WINHPATH%", winh_path},
    {"%USERPATH%", user_path},
    {"%VERSION%", program_version},
    {"%WEB_VER%", web_version},
    {"%WEB_DATE%", web_date},
    {"%WEB_LOCATION1%", web_location1},
    {"%WEB_LOCATION2%", web_location2},
    {"%WEB_LOCATION3%", web_location3},
    {"%WEB_LOCATION4%", web_location4},
    {"%PRI%", primary_display},
};

namespace {
std::string replace_all(const std::string& text, const char* name, const char* value) {
  const size_t name_length = std::strlen(name);
  if (name_length == 0) return text;
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    // Near the end of the text, the compared piece is shorter than the name and cannot match. An
    // inserted value is appended without being scanned, so a value that contains its own name
    // cannot loop.
    if (text.compare(i, name_length, name) == 0) {
      out += value;
      i += name_length;
    } else {
      out += text[i++];
    }
  }
  return out;
}
}  // namespace

char* replace_text(const char* text, const char* name, const char* value) {
  return copy_out(replace_all(text, name, value));
}

char* substitute_variables(const char* text) {
  std::string result = text;
  for (const SessionVariable& variable : session_variables)
    result = replace_all(result, variable.name, variable.value);
  return copy_out(result);
}

std::string substituted_text(const char* text) {
  char* result = substitute_variables(text);
  if (result == nullptr) return text;
  std::string out = result;
  std::free(result);
  return out;
}
