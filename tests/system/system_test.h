// What the CONFIG.SYS and desktop-object tests share: a TestMachine, the
// shared state reset with no header loaded, the install log in a temporary
// file, and header fields set by number.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "install_header.h"
#include "state.h"
#include "test_machine.h"

// Header field n holds a copy of text (released with the header).
inline void set_field(int n, const char* text) {
  std::free(install_header.text[n]);
  install_header.text[n] = strdup(text);
}

class SystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_shared_state();
    release_installer_header();
    log_ = std::tmpfile();
    install_log_file = log_;
  }
  void TearDown() override {
    install_log_file = nullptr;
    std::fclose(log_);
    release_installer_header();
  }
  // What the install log holds so far.
  std::string log_text() {
    std::fflush(log_);
    std::rewind(log_);
    std::string text;
    for (int c; (c = std::getc(log_)) != EOF;) text += static_cast<char>(c);
    return text;
  }

  TestMachine machine_;
  FILE* log_ = nullptr;
};
