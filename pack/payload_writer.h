// Writes an installer: the stub program, then the payload the stub finds by
// its own marker search: "KELPAX-HEADER", header fields 0 to 13 and the
// package names, each ended by '-' and the last by '~'; then per package its
// marker "KELPAX-ACE" N COUNT "-" SIZE "~" and its ACE archive.
//
// Everything the installer could not read back is refused with a message
// that names the field or file; after writing, the installer's own search is
// run over the result and must find every marker where it was written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "payload_description.h"

// Packages an installer can hold: the header's table has 20 entries, and the
// marker of package 11 would also match package 1's ("KELPAX-ACE1" "1...").
#define PAYLOAD_MAX_PACKAGES 20
#define PAYLOAD_RELIABLE_PACKAGES 10
#define MEMBER_NAME_MAX 511

// The header text behind the magic, from field 0 to the '~'. Package names
// follow the numeric fields; field 13 is the number of packages.
std::string payload_header_text(const PayloadDescription& description);

// The marker of package n with its file count and archive size.
std::string payload_package_marker(int n, uint32_t file_count, uint32_t archive_size);

// Checks the header fields and package list: separators in texts, numeric
// fields, header length, package count. Returns 0, or 1 with error set.
int check_payload_description(const PayloadDescription& description, std::string& error);

// Offset of the first plain marker text ("KELPAX-HEADER" or "KELPAX-ACE") in
// bytes, or -1.
long find_plain_marker(const std::string& bytes);

// Progress of build_installer, one line per step, to standard error unless
// quiet.
struct BuildOptions {
  std::string stub;
  std::string output;
  bool quiet = false;
};

// Builds the installer. The output appears only when everything succeeded
// (it is written beside its final name and moved into place), executable.
// Returns 0, or 1 with error set.
int build_installer(const PayloadDescription& description, const BuildOptions& options, std::string& error);
