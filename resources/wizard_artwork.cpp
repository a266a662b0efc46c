// Registration of the wizard's page templates, the side pictures 316 to 323
// and the pointers 261, 380 and 381, when the program starts. The pictures
// are drawn once and live as long as the program.
#include "artwork.h"
#include "wizard_templates.h"

namespace {
// side[i] holds bitmap 316 + i; with 316 to 323 that makes eight entries.
struct Artwork {
  std::vector<uint8_t> side[BITMAP_LAST_SIDE_PICTURE - BITMAP_FIRST_SIDE_PICTURE + 1];
  std::vector<uint8_t> window_icon, drive, folder;
};

// The pictures are drawn on the first call only, through a function-local static, which C++
// initialises once even with concurrent callers. The object is never deleted, so the buffers
// passed to PmRegisterResource are never freed.
Artwork& artwork() {
  static Artwork* drawn = [] {
    auto* a = new Artwork;
    for (int i = 0; i <= BITMAP_LAST_SIDE_PICTURE - BITMAP_FIRST_SIDE_PICTURE; ++i)
      a->side[i] = draw_side_picture(i, SIDE_PICTURE_WIDTH, SIDE_PICTURE_HEIGHT);
    a->window_icon = draw_pointer(PointerPicture::WindowIcon);
    a->drive = draw_pointer(PointerPicture::Drive);
    a->folder = draw_pointer(PointerPicture::Folder);
    return a;
  }();
  return *drawn;
}

// Each resource is passed as the pointer and size of its drawn buffer.
void register_artwork() {
  Artwork& a = artwork();
  for (int i = 0; i <= BITMAP_LAST_SIDE_PICTURE - BITMAP_FIRST_SIDE_PICTURE; ++i)
    PmRegisterResource(RT_BITMAP, BITMAP_FIRST_SIDE_PICTURE + i, a.side[i].data(), a.side[i].size());
  PmRegisterResource(RT_POINTER, POINTER_WINDOW_ICON, a.window_icon.data(), a.window_icon.size());
  PmRegisterResource(RT_POINTER, POINTER_DRIVE, a.drive.data(), a.drive.size());
  PmRegisterResource(RT_POINTER, POINTER_DIRECTORY, a.folder.data(), a.folder.size());
}

// Registers all nine page templates, from 329 through 341.
void register_pages() {
  for (const DLGDEF* page : {&template_329, &template_330, &template_331, &template_336, &template_337,
                             &template_338, &template_339, &template_340, &template_341})
    PmRegisterDialog(page);
}

// Runs during static initialisation through the comma expression: pages first, then artwork, the
// reverse of register_wizard_resources.
const bool registered = (register_pages(), register_artwork(), true);
}  // namespace

// Naming registered makes this function depend on it, and each call registers everything again.
void register_wizard_resources() {
  (void)registered;
  register_artwork();
  register_pages();
}
