// kxpack info and kxpack test: reading an installer the way the installer
// itself finds its header and packages.
#pragma once

#include <string>

// Prints the header fields and every package's marker, name, file count,
// archive size and solid flag. Returns the process exit code.
int kxpack_info(const std::string& installer);

// Tests every package archive (every member's CRC) and that each marker's
// count and size match its archive. Returns 0 only when all is well.
int kxpack_test(const std::string& installer);
