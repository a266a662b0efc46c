// The removal's own section of the install log: "[product]", "<Version>,v",
// "<Remove>", then one line for each thing done as it is done, and "<End>"
// when the removal has run to its end. Each line reaches the file with one
// write, so a removal that is killed leaves a true record of what it did and
// can be run again to finish.
#pragma once

#include <string>

class RemovalLog {
 public:
  RemovalLog() = default;
  ~RemovalLog();
  RemovalLog(const RemovalLog&) = delete;
  RemovalLog& operator=(const RemovalLog&) = delete;

  // Opens the log at an OS/2 path for appending and writes the section's
  // head. A log whose last line lacks its line end gets one first, so the
  // head starts a line. 0, or 1 when the log cannot be written.
  int open(const char* os2_path, const std::string& product, const std::string& version);

  // "TAG,value"; 0, or 1 when the write failed.
  int line(const char* tag, const std::string& value);

  // "<End>" and close; 0, or 1 when it could not be written.
  int end();

 private:
  int write_text(const std::string& text);
  int fd_ = -1;
};
