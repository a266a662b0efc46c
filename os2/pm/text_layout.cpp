#include "text_layout.h"

#include <cstdlib>

namespace {

// Advance widths of Nimbus Sans Narrow at 12 pixels (the face standing in
// for 9.WarpSans), characters 32 to 126; the renderer measures the same.
const unsigned char kNarrow12[95] = {
    3, 3, 3, 5, 5, 9, 7, 2, 3, 3, 4, 6, 3, 3, 3, 3, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 3, 3,
    6, 6, 6, 5, 10, 7, 7, 7, 7, 7, 6, 8, 7, 3, 5, 7, 5, 8, 7, 8, 7, 8, 7, 7, 6, 7, 7, 9,
    7, 7, 6, 3, 3, 3, 5, 5, 3, 5, 5, 5, 5, 5, 3, 5, 5, 2, 2, 5, 2, 8, 5, 5, 5, 5, 3, 5,
    3, 5, 5, 7, 5, 5, 5, 3, 3, 3, 6};
// Accented letters and line drawing characters: never narrower than this.
constexpr int kNarrow12Upper = 9;

bool blank(char c) { return c == ' ' || c == '\t'; }

void wrap_paragraph(const std::string& p, int width, const PmMeasure& measure, std::vector<std::string>* out) {
  size_t start = 0;
  while (start < p.size()) {
    // The longest run of whole words from `start` that fits.
    size_t best = std::string::npos;
    for (size_t end = start; end <= p.size(); ++end) {
      if (end < p.size() && !blank(p[end])) continue;
      if (end == start || blank(p[end - 1])) continue;  // blanks after a blank
      if (measure(p.substr(start, end - start)) > width) break;
      best = end;
    }
    if (best == std::string::npos) {
      // Not even the first word fits: as many of its characters as do.
      size_t n = 1;
      while (start + n < p.size() && !blank(p[start + n]) && measure(p.substr(start, n + 1)) <= width) ++n;
      best = start + n;
    }
    out->push_back(p.substr(start, best - start));
    start = best;
    while (start < p.size() && blank(p[start])) ++start;
  }
}

}  // namespace

PmFontMetrics pm_font_metrics(const std::string& name) {
  PmFontMetrics m;
  int points = std::atoi(name.c_str());
  if (points <= 0) points = 9;
  const bool system = name.find("System") != std::string::npos;
  m.bold = system || name.find("Bold") != std::string::npos;
  m.pixels = points * 4 / 3;  // points at 96 dots per inch
  // The dialog font's cell is 6 x 16 pixels at 10 points, the base of the
  // dialog units; WarpSans 9 sets its lines 14 pixels apart, as the
  // templates' text heights (about 7 dialog units a line) expect.
  m.line_spacing = system ? points * 8 / 5 : (m.pixels * 7 + 5) / 6;
  return m;
}

std::vector<std::string> pm_wrap_text(const std::string& text, int width, const PmMeasure& measure) {
  std::vector<std::string> lines;
  std::string p;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
      // An empty text, and a final line end, start no further line.
      if (i == text.size() && p.empty() && (i == 0 || text[i - 1] == '\n' || text[i - 1] == '\r')) break;
      if (p.empty())
        lines.emplace_back();
      else
        wrap_paragraph(p, width, measure, &lines);
      p.clear();
      if (i < text.size() && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      p += text[i];
    }
  }
  return lines;
}

int pm_warpsans_width(const std::string& text) {
  int w = 0;
  for (unsigned char c : text) {
    if (c >= 32 && c < 127)
      w += kNarrow12[c - 32];
    else if (c >= 128)
      w += kNarrow12Upper;
    else if (c == '\t')
      w += 8 * kNarrow12[0];
  }
  return w;
}
