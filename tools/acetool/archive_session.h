// What the acetool commands share: opening an archive file as the current
// archive view, walking its members, decoding one member.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "reader_session.h"

// Exit codes of the commands.
enum : int { ACETOOL_OK = 0, ACETOOL_FAILED = 1, ACETOOL_UNREADABLE = 2 };

struct ArchiveFile {
  FILE* file = nullptr;
  long size = 0;
  ReaderSession session;
  ~ArchiveFile();
};

// Opens path, makes it the archive view, allocates the decoder and finds the
// main header. Prints why and returns ACETOOL_UNREADABLE when it cannot.
int open_archive(const char* path, ArchiveFile& archive);

// The start of list, test and extract: the command's arguments counted with
// the command word (`arguments`), else `usage` is printed; then open_archive
// on argv[1]. `whole`: a volume of a multi-volume archive is refused.
int open_command_archive(int argc, char** argv, int arguments, const char* usage, bool whole, ArchiveFile& archive);

// The last line of a test: how many of the members are bad (`bad_means`
// says what counts as bad), or that all are intact. Returns the exit code.
int report_test(unsigned bad, unsigned members, const char* bad_means);

enum class NextBlock { member, end, damaged };
// Reads block headers until the next file header (in ace_header).
NextBlock next_member(const ArchiveFile& archive);

// The member's stored name: name-length bytes, ending early at a zero byte.
std::string member_name();
// Why the member in ace_header cannot be decoded, or null when it can.
const char* unsupported_reason();

// "YYYY-MM-DD HH:MM:SS" of a DOS date and time.
std::string format_dos_time(uint32_t dos_time);

// Decodes the member in ace_header (start_file, then every chunk), handing
// each chunk to sink when given (sink returns false to report a write
// failure; decoding goes on so that a solid window stays right). Sets
// crc_ok and returns false when extract_error stopped the member.
using ChunkSink = bool (*)(void* context, const uint8_t* bytes, int count);
struct DecodeResult {
  bool crc_ok = false;
  bool sink_failed = false;
  uint64_t produced = 0;
};
bool decode_member(ChunkSink sink, void* context, DecodeResult& result);

int acetool_list(int argc, char** argv);
int acetool_test(int argc, char** argv);
int acetool_extract(int argc, char** argv);
