/*
 * Builds the text searched for package n, finds it with find_marker and reads the count, size and
 * terminator behind it. locate_package only reports what it found. select_package turns that
 * result into the current archive_view and positions installer_file, or ends the process when the
 * marker is missing or unterminated.
 */
#include "package_select.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "archive_view.h"
#include "marker_search.h"
#include "message_box.h"
#include "payload_exit.h"
#include "payload_layout.h"
#include "state.h"

int package_marker_text(int n, char* text) {
  char* prefix = decode_letter_pairs(STORED_PACKAGE_MARKER_PREFIX);
  int length = std::snprintf(text, PACKAGE_MARKER_MAX + 1, "%s%d", prefix != nullptr ? prefix : "", n);
  std::free(prefix);
  // snprintf returns the length it would have written; clamping keeps the result to what actually
  // fits in text.
  return length > PACKAGE_MARKER_MAX ? PACKAGE_MARKER_MAX : length;
}

int locate_package(int n, PackageMarker* marker) {
  *marker = PackageMarker{-1, -1, 0, 0};
  char text[PACKAGE_MARKER_MAX + 1];
  int length = package_marker_text(n, text);
  long p = find_marker(text);
  if (p < 0) return PACKAGE_MARKER_MISSING;

  // Only the bytes actually read are scanned, so a marker at the very end of
  // a short file cannot take its numbers from stale buffer contents.
  char tail[MARKER_TAIL_SIZE + 1];
  size_t got = 0;
  if (std::fseek(installer_file, p + length, SEEK_SET) == 0)
    got = std::fread(tail, 1, MARKER_TAIL_SIZE, installer_file);
  tail[got] = '\0';

  int field = 0;
  size_t start = 0;
  // Example: with the marker at 1000, a marker text of length 11 and the tail "12-3456~", the '~'
  // lies at j = 7. That gives file_count 12, archive_size 3456 and archive_start 1000 + 11 + 7 + 1
  // = 1019. Fields after the second are ignored.
  for (size_t j = 0; j < got; ++j) {
    char c = tail[j];
    if (c != FIELD_SEPARATOR && c != FIELD_TERMINATOR) continue;
    tail[j] = '\0';
    if (field == 0)
      marker->file_count = static_cast<uint32_t>(parse_decimal(tail + start));
    else if (field == 1)
      marker->archive_size = static_cast<uint32_t>(parse_decimal(tail + start));
    if (c == FIELD_TERMINATOR) {
      marker->marker_offset = p;
      marker->archive_start = p + length + static_cast<long>(j) + 1;
      return PACKAGE_FOUND;
    }
    start = j + 1;
    ++field;
  }
  return PACKAGE_MARKER_UNTERMINATED;
}

int select_package(int n) {
  PackageMarker marker = {0, 0, 0, 0};
  int found = locate_package(n, &marker);
  if (found == PACKAGE_MARKER_MISSING) {
    show_message_box("Could not find ACE header in executable.");
    end_payload_process();
  }
  if (found == PACKAGE_MARKER_UNTERMINATED) {
    show_message_box("The marker of package %d is not terminated within %d bytes; the installer is damaged.", n,
                     MARKER_TAIL_SIZE);
    end_payload_process();
  }
  // files_done restarts at 0 so that progress counts only this package's members.
  archive_view.package_file_count = marker.file_count;
  archive_view.files_done = 0;
  archive_view.archive_size = marker.archive_size;
  archive_view.archive_start = static_cast<uint32_t>(marker.archive_start);
  std::fseek(installer_file, marker.archive_start, SEEK_SET);
  return 1;
}
