#include "install_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "archive_view.h"
#include "install_header.h"
#include "os2.h"
#include "state.h"

namespace {
// The bytes that end the log's last line, or "" when it ends a line already
// (or is empty): CR LF after text, LF after a lone CR.
const char* broken_line_end(FILE* log) {
  struct stat st = {};
  const int fd = fileno(log);
  if (fstat(fd, &st) != 0 || st.st_size == 0) return "";
  char tail[2] = {};
  const off_t at = st.st_size >= 2 ? st.st_size - 2 : 0;
  const ssize_t got = pread(fd, tail, sizeof tail, at);
  if (got == 2 && tail[0] == '\r' && tail[1] == '\n') return "";
  return (got >= 1 && tail[got - 1] == '\r') ? "\n" : "\r\n";
}
}  // namespace

int open_install_log() {
  // "a+": appending, and the end of the file can be read back.
  FILE* log = os2_fopen(install_log_path, "ab+");
  if (!log) return 1;
  use_as_install_log(log);
  const char* end = broken_line_end(log);
  if (end[0] != '\0' && write_log_line("%s", end) != 0) {
    install_log_file = nullptr;
    std::fclose(log);
    return 1;
  }
  return 0;
}

int end_install_log(int files_removed) {
  FILE* log = install_log_file;
  if (!log) return 0;
  const int failed = write_log_line("%s", files_removed ? "<Removed>\r\n<End>\r\n" : "<End>\r\n");
  install_log_file = nullptr;
  return (std::fclose(log) != 0 || failed) ? 1 : 0;
}

void flush_install_log() {
  if (FILE* log = install_log_file) std::fflush(log);
}

namespace {
// One read as the removal counts them: a line, or at most LOG_LINE_MAX - 1
// characters of a longer one. `starts_line` tells whether the piece begins a
// line (the piece before it ended with LF, or it is the file's first).
struct PieceReader {
  FILE* file;
  std::vector<char> buffer = std::vector<char>(LOG_LINE_MAX);
  bool starts_line = true;
  bool next_starts_line = true;

  bool read() {
    if (!std::fgets(buffer.data(), static_cast<int>(buffer.size()), file)) return false;
    starts_line = next_starts_line;
    const size_t length = std::strlen(buffer.data());
    next_starts_line = length > 0 && buffer[length - 1] == '\n';
    return true;
  }
  char* text() { return buffer.data(); }
};

void strip_one_line_end(char* text) {
  size_t length = std::strlen(text);
  if (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n')) text[length - 1] = '\0';
}
}  // namespace

void remove_installed_files_of(const char* product_name, const char* product_version) {
  log_closed = 1;
  FILE* file = os2_fopen(install_log_path, "rb");
  if (!file) return;
  PieceReader piece{file};

  // Find the last section of this product and version, counting reads.
  long reads = 0;
  long section_reads = -1;
  while (piece.read()) {
    ++reads;
    if (piece.starts_line && piece.text()[0] == '[' && std::strstr(piece.text(), product_name) &&
        !std::feof(file)) {
      if (!piece.read()) break;
      ++reads;
      if (std::strstr(piece.text(), "<Version>") && std::strstr(piece.text(), product_version))
        section_reads = reads;
    }
  }
  if (section_reads < 0) {
    std::fclose(file);
    return;
  }

  std::rewind(file);
  for (long i = 0; i < section_reads; ++i)
    if (!piece.read()) break;

  while (piece.read()) {
    char* line = piece.text();
    if (std::strstr(line, "<FileInst>")) {
      if (char* comma = std::strchr(line, ',')) {
        char* path = comma + 1;
        strip_one_line_end(path);
        strip_one_line_end(path);
        os2_remove(path);  // a file that cannot be deleted stays
      }
      // The list may hold more files than the last package counted; the
      // progress count stops at zero instead of wrapping round.
      if (archive_view.files_done > 0) archive_view.files_done = archive_view.files_done - 1;
      WinSendMsg(page_window, WM_INSTALL_PROGRESS, MPVOID, MPVOID);
    } else if (std::strstr(line, "<End>")) {
      break;
    }
  }
  std::fclose(file);
}

void remove_installed_files() {
  remove_installed_files_of(header_field(FIELD_PRODUCT_NAME), header_field(FIELD_PRODUCT_VERSION));
}
