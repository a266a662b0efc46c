// Layout constants of the payload behind the program image: the installer
// header, then per package a marker and its ACE archive.
//
// The program image must never hold either marker text in plain form, or the
// search of its own file would find the program instead of the payload. Both
// are stored as letter pairs (byte b -> 'A' + (b >> 4), 'A' + (b & 15)) and
// decoded with decode_letter_pairs just before each search.
#pragma once

// "KELPAX-HEADER" in letter-pair form.
#define STORED_HEADER_MAGIC "ELEFEMFAEBFICNEIEFEBEEEFFC"
#define HEADER_MAGIC_LENGTH 13

// "KELPAX-ACE" in letter-pair form; the package number follows it in decimal.
#define STORED_PACKAGE_MARKER_PREFIX "ELEFEMFAEBFICNEBEDEF"
#define PACKAGE_MARKER_PREFIX_LENGTH 10

// Bytes behind the magic that must hold the whole header, its '~' included.
#define HEADER_WINDOW 32384

// Bytes read behind a package marker's prefix and number: "COUNT-SIZE~".
#define MARKER_TAIL_SIZE 100

// Header field and marker separators.
#define FIELD_SEPARATOR '-'
#define FIELD_TERMINATOR '~'

// The marker search reads its file in blocks of this size and finds markers
// of up to SEARCH_MARKER_MAX bytes, across block boundaries too.
#define SEARCH_BLOCK_SIZE (64 * 1024)
#define SEARCH_MARKER_MAX 512

// Longest package marker text searched for: prefix plus package number.
#define PACKAGE_MARKER_MAX 19

// Letter pairs -> text. Returns a newly allocated, terminated text of half
// the length (the caller frees it with free()); stops before a pair whose
// first or second letter is the terminator.
char* decode_letter_pairs(const char* letters);

// Reads a decimal number as the header and the markers store them: leading
// blanks, an optional sign, then digits up to the first non-digit; no digits
// give 0. Values beyond the 32-bit range are clamped instead of wrapping.
long parse_decimal(const char* text);
