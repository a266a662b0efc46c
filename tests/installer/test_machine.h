// A throw-away OS/2 machine for in-process tests: drive folders C: and D:
// below a temporary folder, the platform layer pointed at them, and the
// shared state reset. Never touches $HOME.
#pragma once

#include <string>
#include <vector>

class TestMachine {
 public:
  explicit TestMachine(char boot_drive = 'C');
  ~TestMachine();
  TestMachine(const TestMachine&) = delete;
  TestMachine& operator=(const TestMachine&) = delete;

  // Host path of an OS/2 path such as "C:\\OS2\\INSTALL" (exact case).
  std::string host(const std::string& os2_path) const;
  const std::string& root() const { return root_; }

  // Writes a host file (creating its folders).
  void write(const std::string& os2_path, const std::string& bytes) const;
  std::string read(const std::string& os2_path) const;
  bool exists(const std::string& os2_path) const;

 private:
  std::string root_;
};

// Boxes shown through show_error_box / show_message_box while a TestMachine
// lives, in order, as "error: TEXT" and "message: TEXT".
extern std::vector<std::string> shown_boxes;
void record_shown_box(int kind, const char* text);
