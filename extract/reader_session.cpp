/*
 * Sets up the process-wide reader state for one archive. Each open first closes any earlier use,
 * then saves the installer file and four archive-view fields, and close puts them back. The window
 * is released only when this session asked for one.
 */
#include "reader_session.h"

#include "ace_header.h"
#include "archive_view.h"
#include "lz_decoder.h"
#include "state.h"

void ReaderSession::save_and_clear() {
  close();
  open_ = true;
  installer_file_ = installer_file;
  view_[0] = archive_view.archive_start;
  view_[1] = archive_view.archive_size;
  view_[2] = archive_view.package_file_count;
  view_[3] = archive_view.files_done;
  extract_error = 0;
  set_install_state(INSTALL_IDLE);
  failure_kind = FAILURE_NONE;
}

int ReaderSession::start(bool decoding) {
  reset_archive_reader();
  archive_open(nullptr);
  if (!decoding) return 0;
  // This is set before allocating, so close releases the window even when the allocation fails.
  window_ = true;
  return allocate_window();
}

int ReaderSession::open_file(FILE* file, uint32_t start_offset, uint32_t size, bool decoding) {
  save_and_clear();
  archive_view_use_file(file, start_offset, size);
  return start(decoding);
}

int ReaderSession::open_memory(const void* data, size_t size, bool decoding) {
  save_and_clear();
  memory_ = true;
  archive_view_use_memory(data, size);
  return start(decoding);
}

void ReaderSession::open_installer(FILE* file) {
  save_and_clear();
  installer_file = file;
}

void ReaderSession::close() {
  // The guard makes a repeated close, including the destructor's, do nothing.
  if (!open_) return;
  if (window_) release_window();
  if (memory_) archive_view_use_memory(nullptr, 0);
  reset_archive_reader();
  installer_file = installer_file_;
  archive_view.archive_start = view_[0];
  archive_view.archive_size = view_[1];
  archive_view.package_file_count = view_[2];
  archive_view.files_done = view_[3];
  open_ = window_ = memory_ = false;
}
