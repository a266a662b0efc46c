// Code page 850, the system code page of the OS/2 side: every text the
// programs hold (window texts, file names) is in it, while the host (file
// names on disk, the toolkit, terminals) speaks UTF-8. All conversions
// between the two go through here.
#pragma once

#include <string>
#include <string_view>

// Every byte of code page 850 has a character, so this always succeeds.
std::string cp850_to_utf8(std::string_view cp850);

// False, with *out left empty, when the text is not valid UTF-8 or holds a
// character code page 850 cannot hold: such text is refused, never guessed.
bool utf8_to_cp850(std::string_view utf8, std::string* out);

// Letter case in code page 850 (accented letters included), for names that
// are compared without regard to case.
unsigned char cp850_upper(unsigned char c);
bool cp850_equal_nocase(std::string_view a, std::string_view b);
