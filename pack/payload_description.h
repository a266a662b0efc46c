// The installer description that kxpack builds from: header fields 0 to 12
// and the packages in order, in a small text format of our own:
//
//   # comment line
//   product = Veltrona Brightline          field 0
//   version = 7.0                          field 1
//   title = Installing Veltrona Brightline field 2
//   base-path = C:\                        field 3
//   folders = ...                          field 4 (programs 5, shadows 6,
//   programs += ...                        objects 7, set-entries 8,
//                                          path-entries 9, config-lines 10)
//   bitmap-width = 100                     field 11
//   bitmap-height = 275                    field 12
//   [package]
//   name = Misc. Files
//   folder = misc                          a folder to archive, or
//   archive = misc.ace                     a ready-made ACE archive
//   solid = no                             yes or no (folders only)
//
// "KEY = VALUE" sets a value, "KEY += VALUE" appends to it (long record lists
// over several lines). Blanks around keys and values are removed. Relative
// paths are taken from the description's own folder.
#pragma once

#include <string>
#include <vector>

// Header fields a description gives: 0 to 12 (13 is the package count).
#define DESCRIPTION_FIELDS 13

struct PackageSpec {
  std::string name;
  std::string folder;   // host folder to archive, or empty
  std::string archive;  // host ACE archive used as it is, or empty
  bool solid = false;
  int line = 0;         // line of its "[package]", for messages
};

struct PayloadDescription {
  std::string fields[DESCRIPTION_FIELDS];
  std::vector<PackageSpec> packages;
};

// The description key of header field n (0 to 12).
const char* description_key(int field);

// Reads and checks the description's syntax. Returns 0, or 1 with a message
// naming the file and line in error.
int read_payload_description(const std::string& path, PayloadDescription& description, std::string& error);
