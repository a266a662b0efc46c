// Reading and writing whole host files in tests.
#pragma once

#include <string>

// The file's bytes; empty when it cannot be read.
std::string read_file(const std::string& path);

// Writes the bytes, creating the file's folders; sets the modification time
// when given (seconds since the epoch).
void write_file(const std::string& path, const std::string& bytes, long mtime = 0);

// Writes the bytes as a program only its owner may read, write and run.
void write_program(const std::string& path, const std::string& bytes);
