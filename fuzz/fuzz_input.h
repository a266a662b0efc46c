// What the reader's fuzz targets share: the input as a read-only stream over
// a copy of its bytes (the reader wants a FILE), and message boxes that show
// nothing (the failure is still recorded in the shared state).
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "message_box.h"

class FuzzInputFile {
 public:
  FuzzInputFile(const uint8_t* data, size_t size) : bytes_(data, data + size) {
    if (!bytes_.empty()) file_ = fmemopen(bytes_.data(), bytes_.size(), "rb");
    set_message_box_display([](int, const char*) {});
  }
  ~FuzzInputFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  FuzzInputFile(const FuzzInputFile&) = delete;
  FuzzInputFile& operator=(const FuzzInputFile&) = delete;

  // Null for an empty input, or when no stream could be had.
  FILE* get() const { return file_; }

 private:
  std::vector<uint8_t> bytes_;
  FILE* file_ = nullptr;
};
