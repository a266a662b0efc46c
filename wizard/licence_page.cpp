#include "licence_page.h"

#include "page_table.h"
#include "single_file.h"
#include "text_import.h"

void load_licence_text(HWND page) {
  if (extract_single_file(LICENCE_FILE_NAME) == 0) {
    // The private folder is the current directory now.
    if (FILE* file = os2_fopen(LICENCE_FILE_NAME, "rb")) {
      import_text(WinWindowFromID(page, ID_LICENCE_TEXT), file);
      std::fclose(file);
    }
  }
  remove_single_file(LICENCE_FILE_NAME);
}
