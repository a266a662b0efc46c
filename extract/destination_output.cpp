#include "destination_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "message_box.h"
#include "os2.h"
#include "overwrite_prompt.h"
#include "extraction_driver.h"
#include "log_line.h"
#include "state.h"

namespace {
bool has_drive(const char* name) { return name[0] != '\0' && name[1] == ':'; }

bool base_ends_in_backslash() {
  size_t length = std::char_traits<char>::length(install_base_path);
  return length > 0 && install_base_path[length - 1] == '\\';
}

bool path_exists(const char* path) { return os2_access(path, F_OK) == 0; }

USHORT date_word(FDATE date) {
  USHORT word;
  std::memcpy(&word, &date, sizeof word);
  return word;
}

USHORT time_word(FTIME time) {
  USHORT word;
  std::memcpy(&word, &time, sizeof word);
  return word;
}

// Opens name for writing: created when missing, truncated, untranslated, a
// normal writable file. A negative value when it cannot be opened. The
// layer's open keeps the file inside the drive (a link that leads out of it
// is replaced, not written through).
int open_for_writing(const char* name) {
  int handle;
  do {
    handle = os2_open(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  } while (handle < 0 && errno == EINTR);
  return handle;
}

bool is_directory(const char* path) {
  FILESTATUS3 status = {};
  return DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status) == 0 &&
         (status.attrFile & FILE_DIRECTORY) != 0;
}

// Local calendar time of a DOS date and time; -1 when it cannot be converted.
time_t calendar_time(unsigned date, unsigned time) {
  std::tm fields = {};
  fields.tm_sec = static_cast<int>(time & 0x1F) * 2;
  fields.tm_min = static_cast<int>((time >> 5) & 0x3F);
  fields.tm_hour = static_cast<int>((time >> 11) & 0x1F);
  fields.tm_mday = static_cast<int>(date & 0x1F);
  fields.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
  fields.tm_year = static_cast<int>((date >> 9) & 0x7F) + 80;
  fields.tm_isdst = -1;
  return std::mktime(&fields);
}

// Asks whether a newer existing file is to be replaced; true to replace.
bool confirm_overwrite(const char* name) {
  int answer;
  if (has_drive(name))
    answer = prompt_yes_no_all_cancel("File \"%s\" has a newer modification time. Overwrite?", name);
  else if (base_ends_in_backslash())
    answer = prompt_yes_no_all_cancel("File \"%s%s\" has a newer modification time. Overwrite?",
                                      install_base_path, name);
  else
    answer = prompt_yes_no_all_cancel("File \"%s\\%s\" has a newer modification time. Overwrite?",
                                      install_base_path, name);
  if (answer == PROMPT_ALL) {
    overwrite_newer_all = 1;
    return true;
  }
  if (answer == PROMPT_CANCEL) extract_error = EXTRACT_USER_BREAK;
  return answer == PROMPT_YES;
}

// Written before the file is created, so that the log names every file of
// the run even when the process is killed right after the creation. False
// when the line could not be written.
bool log_file_installed(const char* name) {
  if (!install_log_file || single_extract_busy) return true;
  if (std::char_traits<char>::length(name) > 1 && name[1] == ':')
    return write_log_line("<FileInst>,%s\r\n", name) == 0;
  if (base_ends_in_backslash()) return write_log_line("<FileInst>,%s%s\r\n", install_base_path, name) == 0;
  return write_log_line("<FileInst>,%s\\%s\r\n", install_base_path, name) == 0;
}
}  // namespace

void log_new_directory(const char* directory) {
  if (!install_log_file) return;
  if (std::char_traits<char>::length(directory) > 1 && directory[1] == ':')
    write_log_line("<NewDir>,%s\r\n", directory);
  else if (base_ends_in_backslash())
    write_log_line("<NewDir>,%s%s\r\n", install_base_path, directory);
  else
    write_log_line("<NewDir>,%s\\%s\r\n", install_base_path, directory);
}

void make_parent_directories(const char* path) {
  std::string cut = path;
  size_t last = cut.rfind('\\');
  if (last == std::string::npos) return;
  // A folder that exists has every folder above it: the usual case of a
  // member beside earlier ones costs one check instead of one per level.
  if (last > 0 && !(last == 2 && cut[1] == ':') && path_exists(cut.substr(0, last).c_str())) return;
  cut.resize(last + 1);
  for (size_t i = 0; i < cut.size(); ++i) {
    if (cut[i] != '\\') continue;
    if (i == 2 && cut[1] == ':') continue;  // the root of a drive
    std::string prefix = cut.substr(0, i);
    if (path_exists(prefix.c_str())) continue;
    if (os2_mkdir(prefix.c_str()) != 0) {
      extract_error = EXTRACT_WRITE_ERROR;
      show_error_box("Error while creating directory \"%s\".", prefix.c_str());
    } else {
      log_new_directory(prefix.c_str());
    }
  }
}

int remove_existing_file(const char* path) {
  if (os2_remove(path) == 0) return 0;
  if (os2_rmdir(path) == 0) return 0;
  DosReplaceModule(path, nullptr, nullptr);
  if (os2_remove(path) == 0 || os2_rmdir(path) == 0) return 0;
  show_error_box("Could not delete file or directory: \"%s\" Access denied.", path);
  return 1;
}

int create_destination_file(const char* name, uint32_t attributes, uint32_t modification_time) {
  const bool exists = path_exists(name);
  make_parent_directories(name);
  if (extract_error != 0) return -1;

  if (attributes & MEMBER_ATTRIBUTE_DIRECTORY) {
    if ((!exists && os2_mkdir(name) != 0) || (exists && !is_directory(name))) {
      show_error_box("Could not create directory %s.", name);
      return -1;
    }
    log_new_directory(name);
    return -1;
  }

  if (exists) {
    FILESTATUS3 status = {};
    DosQueryPathInfo(name, FIL_STANDARD, &status, sizeof status);
    if (!overwrite_newer_all) {
      time_t existing = calendar_time(date_word(status.fdateLastWrite), time_word(status.ftimeLastWrite));
      time_t member = calendar_time(modification_time >> 16, modification_time & 0xFFFF);
      if ((existing == -1 || member == -1 || existing > member) && !confirm_overwrite(name)) return -1;
    }
    status.attrFile = 0;
    DosSetPathInfo(name, FIL_STANDARD, &status, sizeof status, 0);
    if (remove_existing_file(name) == 1) return -1;
  }

  // A file the log cannot name would be out of reach of the removal.
  if (!log_file_installed(name)) {
    show_error_box(LOG_WRITE_FAILED_MESSAGE, install_log_path, log_write_reason());
    return -1;
  }
  int handle = open_for_writing(name);
  if (handle < 0) show_error_box("Could not create destination file \"%s\".", name);
  return handle;
}
