// The player's settings: the response file (read within a bound, and it must
// hold an action) and the time an action may wait.
#include <cmath>
#include <cstdlib>

#include "pm_script.h"
#include "setting_file.h"

bool pm_load_script(const char* path, std::vector<PmAction>* actions, std::string* error) {
  std::string text, why;
  SettingFile got = read_setting_file(path, PM_SCRIPT_LIMIT, &text, &why);
  if (got != SettingFile::Read) {
    *error = setting_file_problem("OS2_PM_SCRIPT", path, got, PM_SCRIPT_LIMIT, why);
    return false;
  }
  std::string parse_error;
  if (!pm_parse_script(text, actions, &parse_error)) {
    *error = std::string("OS2_PM_SCRIPT ") + path + " " + parse_error;
    return false;
  }
  // Without an action nothing would ever end the run: the program waits for
  // a person who is not there.
  if (actions->empty()) {
    *error = std::string("OS2_PM_SCRIPT ") + path + ": the response file holds no action";
    return false;
  }
  return true;
}

bool pm_parse_timeout(const char* value, std::chrono::milliseconds* out, std::string* error) {
  char* end = nullptr;
  double s = strtod(value, &end);
  // strtod also takes "inf", "nan" and 1e300, whose conversion to a count of
  // milliseconds would be undefined.
  if (end == value || *end || !std::isfinite(s) || s < PM_TIMEOUT_MIN_S || s > PM_TIMEOUT_MAX_S) {
    *error = std::string("OS2_PM_TIMEOUT=") + value + " is not a number of seconds from 0.001 to 86400";
    return false;
  }
  *out = std::chrono::milliseconds((long long)std::llround(s * 1000));
  return true;
}
