#include "install_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "archive_view.h"
#include "install_header.h"
#include "os2.h"
#include "state.h"

int open_install_log() {
  install_log_file = os2_fopen(install_log_path, "ab");
  return install_log_file ? 0 : 1;
}

void write_log_line(const char* format, ...) {
  FILE* log = install_log_file;
  if (!log) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(log, format, args);
  va_end(args);
}

void end_install_log(int files_removed) {
  FILE* log = install_log_file;
  if (!log) return;
  std::fputs(files_removed ? "<Removed>\r\n<End>\r\n" : "<End>\r\n", log);
  install_log_file = nullptr;
  std::fclose(log);
}

void flush_install_log() {
  if (FILE* log = install_log_file) std::fflush(log);
}

namespace {
// One read as the removal counts them: a line, or at most LOG_LINE_MAX - 1
// characters of a longer one.
bool read_piece(FILE* file, std::vector<char>& buffer) {
  return std::fgets(buffer.data(), static_cast<int>(buffer.size()), file) != nullptr;
}

void strip_one_line_end(char* text) {
  size_t length = std::strlen(text);
  if (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n')) text[length - 1] = '\0';
}
}  // namespace

void remove_installed_files_of(const char* product_name, const char* product_version) {
  log_closed = 1;
  FILE* file = os2_fopen(install_log_path, "rb");
  if (!file) return;
  std::vector<char> line(LOG_LINE_MAX);

  // Find the last section of this product and version, counting reads.
  long reads = 0;
  long section_reads = -1;
  while (read_piece(file, line)) {
    ++reads;
    if (line[0] == '[' && std::strstr(line.data(), product_name) && !std::feof(file)) {
      if (!read_piece(file, line)) break;
      ++reads;
      if (std::strstr(line.data(), "<Version>") && std::strstr(line.data(), product_version))
        section_reads = reads;
    }
  }
  if (section_reads < 0) {
    std::fclose(file);
    return;
  }

  std::rewind(file);
  for (long i = 0; i < section_reads; ++i)
    if (!read_piece(file, line)) break;

  while (read_piece(file, line)) {
    if (std::strstr(line.data(), "<FileInst>")) {
      if (char* comma = std::strchr(line.data(), ',')) {
        char* path = comma + 1;
        strip_one_line_end(path);
        strip_one_line_end(path);
        os2_remove(path);  // a file that cannot be deleted stays
      }
      // The list may hold more files than the last package counted; the
      // progress count stops at zero instead of wrapping round.
      if (archive_view.files_done > 0) archive_view.files_done = archive_view.files_done - 1;
      WinSendMsg(page_window, WM_INSTALL_PROGRESS, MPVOID, MPVOID);
    } else if (std::strstr(line.data(), "<End>")) {
      break;
    }
  }
  std::fclose(file);
}

void remove_installed_files() {
  remove_installed_files_of(header_field(FIELD_PRODUCT_NAME), header_field(FIELD_PRODUCT_VERSION));
}
