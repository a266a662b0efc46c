// One use of the archive reader by a tool, a test or the payload writer: the
// reader and decoder keep their state in the installer's process-wide
// variables, so a session sets them up for one archive and puts the
// installer file and the archive view back when it ends. Open, read with the
// reader's own calls (find_archive_header, read_block_header, start_file,
// decode_chunk), close; the destructor closes. The installer's own run does
// not use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class ReaderSession {
 public:
  ReaderSession() = default;
  ~ReaderSession() { close(); }
  ReaderSession(const ReaderSession&) = delete;
  ReaderSession& operator=(const ReaderSession&) = delete;

  // Makes `size` bytes of `file` from `start` on the current archive (and
  // `file` the installer file), with extract_error, install_state and
  // failure_kind cleared, and positions the reader at the archive's start.
  // `decoding`: also allocate the decoder's window. Returns 0, or 1 when no
  // window could be had (extract_error then says so); the session is open
  // either way and close() undoes it.
  int open_file(FILE* file, uint32_t start, uint32_t size, bool decoding);
  // The same over bytes in memory (at most 4 GiB - 1), kept alive by the
  // caller until close(); the installer file is then null.
  int open_memory(const void* data, size_t size, bool decoding);
  // Makes `file` the installer file for the header search and the package
  // markers, with the error words cleared; no archive yet.
  void open_installer(FILE* file);

  // Releases the window and restores the installer file and the archive view
  // as open found them. extract_error, install_state and failure_kind keep
  // what the reading left in them (an error box sets the last two), for the
  // caller to read; the next open clears them.
  void close();

 private:
  void save_and_clear();
  int start(bool decoding);

  bool open_ = false;
  bool window_ = false;
  bool memory_ = false;
  FILE* installer_file_ = nullptr;
  uint32_t view_[4] = {};
};
