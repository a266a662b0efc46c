// Workplace Shell objects: after a completed installation the folders,
// programs, shadows and other objects of header fields 4 to 7 are created
// on the desktop, each recorded in the install log.
#pragma once

#include <string>
#include <vector>

// Creates the objects of fields 4 (folders), 5 (programs), 6 (shadows) and 7
// (objects), in that order, and writes one "<WPS...Add>" log line per record.
// Failures are neither reported nor retried.
void create_workplace_objects();

// The setup strings handed to the Workplace Shell for one record, parts in
// record order (missing parts empty). Exposed for the tests of their exact
// form.
std::string folder_setup_string(const std::vector<std::string>& parts);
std::string program_setup_string(const std::vector<std::string>& parts);
std::string shadow_setup_string(const std::vector<std::string>& parts);
std::string object_setup_string(const std::vector<std::string>& parts);

// Cuts a substituted field into records of n parts each; the record in
// progress at the end is always one more, its missing parts empty.
std::vector<std::vector<std::string>> split_object_records(const std::string& field, size_t n);
