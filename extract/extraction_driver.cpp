#include "extraction_driver.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "ace_header.h"
#include "archive_view.h"
#include "destination_output.h"
#include "info_sink.h"
#include "lz_decoder.h"
#include "message_box.h"
#include "os2.h"
#include "session_variables.h"
#include "state.h"
#include "write_all.h"

namespace {

// Decoded bytes gathered before a write to the destination file.
constexpr size_t OUTPUT_BUFFER_SIZE = 256 * 1024;
static_assert(OUTPUT_BUFFER_SIZE >= LZ_CHUNK_SIZE);

// Set by the interrupt signal's handler; the walk acts on it, since a signal
// handler may not show boxes or touch the extraction's state.
volatile std::sig_atomic_t user_break_requested = 0;

void on_interrupt(int) { user_break_requested = 1; }

// Turns a pending interrupt into the extraction's user break.
void poll_user_break() {
  if (!user_break_requested) return;
  user_break_requested = 0;
  extract_error = EXTRACT_USER_BREAK;
  show_error_box("\nUser break\n");
}

// Installs the interrupt handler for the duration of one extraction call and
// ignores SIGXFSZ, so that a file-size limit shows as a short write.
class SignalScope {
 public:
  SignalScope() {
    user_break_requested = 0;
    struct sigaction action = {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous_interrupt_);
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &previous_file_size_);
  }
  ~SignalScope() {
    sigaction(SIGINT, &previous_interrupt_, nullptr);
    sigaction(SIGXFSZ, &previous_file_size_, nullptr);
  }
  SignalScope(const SignalScope&) = delete;
  SignalScope& operator=(const SignalScope&) = delete;

 private:
  struct sigaction previous_interrupt_ = {};
  struct sigaction previous_file_size_ = {};
};

// The member currently extracted, copied out of the header store.
struct Member {
  std::string name;
  uint32_t attributes;
  uint32_t time;
  uint32_t stored_crc;
};

// The stored name (ending early at a zero byte) with "USERDIR" replaced by
// the destination. False, after an error box, when a name does not fit.
bool member_name(std::string& name) {
  std::string stored(ace_header.name(), strnlen(ace_header.name(), ace_header.name_length()));
  if (stored.size() <= MEMBER_NAME_MAX) {
    char* replaced = replace_text(stored.c_str(), USERDIR_PLACEHOLDER, user_path);
    if (replaced) {
      name = replaced;
      std::free(replaced);
      if (name.size() <= MEMBER_NAME_MAX) return true;
    }
  }
  show_error_box("\nFile name too long: %.*s...\n", 60, stored.c_str());
  return false;
}

void check_crc(const Member& member) {
  // An error already reported (write error, failed preparation, user break)
  // explains a wrong register; a second box would only mislead.
  if (extract_error == 0 && lz_decoder.file_crc != member.stored_crc) show_error_box("CRC check error!");
}

void set_time_stamps(const Member& member) {
  FILESTATUS3 status = {};
  if (DosQueryPathInfo(member.name.c_str(), FIL_STANDARD, &status, sizeof status) != 0) return;
  const USHORT date = static_cast<USHORT>(member.time >> 16);
  const USHORT time = static_cast<USHORT>(member.time & 0xFFFF);
  std::memcpy(&status.fdateCreation, &date, sizeof date);
  std::memcpy(&status.fdateLastAccess, &date, sizeof date);
  std::memcpy(&status.fdateLastWrite, &date, sizeof date);
  std::memcpy(&status.ftimeCreation, &time, sizeof time);
  std::memcpy(&status.ftimeLastAccess, &time, sizeof time);
  std::memcpy(&status.ftimeLastWrite, &time, sizeof time);
  DosSetPathInfo(member.name.c_str(), FIL_STANDARD, &status, sizeof status, 0);
}

void write_member(const Member& member, int handle, uint8_t* chunk) {
  info_sink("\n Extracting");
  // Chunks are decoded one after another into the output buffer and written
  // when it cannot take another: a write() per chunk of under 2 KiB cost the
  // kernel more than the decoding.
  size_t filled = 0;
  auto flush = [&] {
    if (filled > 0 && extract_error == 0 && !write_all(handle, chunk, filled)) {
      show_error_box("\nWrite error\n");
      extract_error = EXTRACT_WRITE_ERROR;
    }
    filled = 0;
  };
  while (extract_error == 0) {
    poll_user_break();
    if (extract_error != 0) break;
    if (filled + LZ_CHUNK_SIZE > OUTPUT_BUFFER_SIZE) flush();
    if (extract_error != 0) break;
    int n = decode_chunk(chunk + filled, LZ_CHUNK_SIZE);
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  flush();
  check_crc(member);
  ::close(handle);
  set_time_stamps(member);
  if (extract_error != 0) os2_remove(member.name.c_str());
}

// Runs a member that is not written through the decoder, so that a solid
// archive's window stays right for the members after it.
void analyze_member(const Member& member, uint8_t* chunk) {
  info_sink("\n Analyzing");
  while (extract_error == 0) {
    poll_user_break();
    if (extract_error != 0) break;
    if (decode_chunk(chunk, LZ_CHUNK_SIZE) == 0) break;
  }
  check_crc(member);
}

// Extracts the file member whose header is current. False ends the walk.
bool extract_member(const char* only_name, uint8_t* chunk) {
  if (install_state_now() == INSTALL_ABORTED) return false;
  archive_view.files_done = archive_view.files_done + 1;
  WinSendMsg(page_window, WM_INSTALL_PROGRESS, MPVOID, MPVOID);
  if (ace_header.flags & ACE_FLAG_COMMENT) info_sink("File comment:");

  Member member;
  if (!member_name(member.name)) return false;
  if (only_name && only_name[0] != '\0' && strcasecmp(only_name, member.name.c_str()) != 0) return true;
  member.attributes = ace_header.attributes();
  member.time = ace_header.file_time();
  member.stored_crc = ace_header.stored_crc();

  info_sink("\n%s", member.name.c_str());
  poll_user_break();
  if (extract_error != 0) return true;
  start_file();
  if (extract_error != 0) return true;

  int handle = create_destination_file(member.name.c_str(), member.attributes, member.time);
  if (handle >= 0)
    write_member(member, handle, chunk);
  else if (archive_info.solid)
    analyze_member(member, chunk);
  return true;
}

void walk_archive(const char* only_name, uint8_t* chunk) {
  if (extract_error != 0 || !read_block_header(1)) return;
  for (;;) {
    if (ace_header.type == ACE_TYPE_FILE && !extract_member(only_name, chunk)) return;
    poll_user_break();
    if (extract_error != 0 || !read_block_header(1)) return;
  }
}

void report_main_header() {
  info_sink("\nProcessing archive: %s\n\n", EXTRACT_ARCHIVE_NAME);
  if (ace_header.flags & ACE_FLAG_AUTHENTICITY) {
    const uint32_t created = archive_info.created;
    info_sink("Authenticity Verification:");
    info_sink("\ncreated on %d.%d.%d by ", static_cast<int>(created >> 16 & 0x1F),
              static_cast<int>(created >> 21 & 0x0F), static_cast<int>((created >> 25 & 0x7F) + 1980));
    const int length = ace_header.u8(ACE_OFS_AV_LENGTH);
    info_sink("%.*s\n\n", length, reinterpret_cast<const char*>(ace_header.bytes + ACE_OFS_AV_TEXT));
  }
  if (ace_header.flags & ACE_FLAG_COMMENT) info_sink("Main comment:");
}
}  // namespace

void reset_extractor() {
  extract_error = 0;
  reset_archive_reader();
  release_window();
}

int extract_package(const char* only_name, int mode) {
  std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[OUTPUT_BUFFER_SIZE]);
  if (!chunk) {
    extract_error = EXTRACT_NO_MEMORY;
    return 0;
  }
  SignalScope signals;
  allocate_window();

  const int archive = archive_open(EXTRACT_ARCHIVE_NAME);
  if (!find_archive_header()) {
    show_error_box("\nInvalid archive file: %s\n", EXTRACT_ARCHIVE_NAME);
    archive_close(archive);
  } else {
    report_main_header();
    if (archive_info.volume_number != 0)
      info_sink("\nFirst volume of archive required!\n");
    else if (mode == EXTRACT_MODE_EXTRACT)
      walk_archive(only_name, chunk.get());
    archive_close(archive);
    if (extract_error != 0) info_sink("\nError occurred\n");
  }
  release_window();
  return 0;
}
