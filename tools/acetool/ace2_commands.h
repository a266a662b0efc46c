// acetool's commands on archives that need the ACE 2.0 reader.
#pragma once

// True when the archive holds anything the ACE 1.0 reader cannot read
// exactly: method 2, encryption, volumes, 64-bit headers, recovery records,
// dictionaries over 1 MiB.
bool ace2_needed(const char* path);

// password may be null: asked for on the terminal at the first encrypted
// member (without echo); without a terminal such members are reported.
int ace2_list(const char* path, const char* password);
int ace2_test(const char* path, const char* password);
int ace2_extract(const char* path, const char* destination, const char* password);
