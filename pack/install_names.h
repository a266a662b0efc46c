// The names an installer will create, checked before it is built (and again
// by kxpack test) with the rules of the installer's own file layer, so that
// an installer never fails half way on a name it cannot create.
#pragma once

#include <string>

// The Express destination, the shortest one a person is offered: names
// below "USERDIR" are checked as they land there.
#define CHECKED_DESTINATION "C:\\QRX"

// What is wrong with the install base path (header field 3), or "": a drive
// and its root ("C:\"), then parts the file layer accepts, no "." or "..",
// fewer than CCHMAXPATH characters in all.
std::string base_path_problem(const std::string& base);

// What is wrong with a stored member name, or "": "USERDIR" is replaced by
// the Express destination as the installer does; a name without a drive is
// taken below base. Every part is one the file layer accepts (no "." or
// ".." that would climb out), and the whole path fits CCHMAXPATH.
std::string member_name_problem(const std::string& name, const std::string& base);
