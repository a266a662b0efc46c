// Test helper: an anonymous temporary file with given contents, installed as
// installer_file for the duration of a test.
#pragma once

#include <cstdio>
#include <string>

#include "install_header.h"
#include "state.h"

class PayloadFile {
 public:
  explicit PayloadFile(const std::string& bytes) {
    file_ = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
    std::fflush(file_);
    installer_file = file_;
  }
  ~PayloadFile() {
    release_installer_header();
    installer_file = nullptr;
    std::fclose(file_);
  }
  PayloadFile(const PayloadFile&) = delete;
  PayloadFile& operator=(const PayloadFile&) = delete;

 private:
  FILE* file_;
};
