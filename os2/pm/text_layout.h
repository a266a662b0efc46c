// How texts are laid out in controls: the fonts that stand in for OS/2's,
// their line spacing, and word wrapping as DT_WORDBREAK does it. Shared by
// the model (message box sizes) and the FLTK renderer (drawing).
#pragma once

#include <functional>
#include <string>
#include <vector>

// An OS/2 font name such as "9.WarpSans Bold" as the stand-in face shows it.
struct PmFontMetrics {
  int pixels = 12;        // character height
  int line_spacing = 14;  // from one line's top to the next one's
  bool bold = false;
};
PmFontMetrics pm_font_metrics(const std::string& name);

// Width in pixels of a text in code page 850.
using PmMeasure = std::function<int(const std::string&)>;

// Splits a text (code page 850) into the lines it shows in `width` pixels:
// line ends (LF, CR LF, CR) break, lines wrap at blanks, and a word wider
// than the whole line is broken between characters rather than cut off.
std::vector<std::string> pm_wrap_text(const std::string& text, int width, const PmMeasure& measure);

// Width of a text in "9.WarpSans" as the stand-in face draws it, without a
// display: used to size message boxes on any thread and under either
// renderer.
int pm_warpsans_width(const std::string& text);
