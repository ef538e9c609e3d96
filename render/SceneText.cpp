/*
 * Sets the font for scene text, measures strings in it and repairs text that is not valid UTF-8.
 * TextMeasure applies useSceneFont to its own 1x1 surface, so measured sizes match drawing only
 * where the drawing context gets its font from the same function at the same size.
 */
#include "SceneText.h"

#include "Renderer.h"

namespace vmr {

void useSceneFont(cairo_t *cr, double size) {
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

TextMeasure::TextMeasure(double fontSize)
    : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)), cr(cairo_create(surface)) {
  useSceneFont(cr, fontSize);
}

TextMeasure::~TextMeasure() {
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

cairo_text_extents_t TextMeasure::extents(const std::string &text) {
  cairo_text_extents_t extents = {0, 0, 0, 0, 0, 0};
  // A Cairo context keeps its first error, so after one failed call, for instance on invalid
  // UTF-8, later calls return all zeros too. Pass text through validUtf8 first.
  if (cairo_status(cr) == CAIRO_STATUS_SUCCESS)
    cairo_text_extents(cr, text.c_str(), &extents);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
    extents = cairo_text_extents_t{0, 0, 0, 0, 0, 0};
  return extents;
}

std::string validUtf8(const std::string &text) {
  static const char REPLACEMENT[] = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(text.size());
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const auto continuation = [&](std::size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char b = byte(i);
    // Stays 0 for a stray continuation byte, a cut-off sequence, and C0, C1 or F5 to FF, which
    // start no valid sequence.
    std::size_t length = 0;
    if (b < 0x80)
      length = 1;
    else if (b >= 0xC2 && b <= 0xDF)
      length = continuation(i + 1) ? 2 : 0;
    else if (b >= 0xE0 && b <= 0xEF) {
      // No overlong forms, no surrogates.
      const bool second = i + 1 < text.size() && (b == 0xE0   ? byte(i + 1) >= 0xA0 && byte(i + 1) <= 0xBF
                                                   : b == 0xED ? byte(i + 1) >= 0x80 && byte(i + 1) <= 0x9F
                                                               : continuation(i + 1));
      length = second && continuation(i + 2) ? 3 : 0;
    } else if (b >= 0xF0 && b <= 0xF4) {
      // Nothing beyond U+10FFFF, no overlong forms.
      const bool second = i + 1 < text.size() && (b == 0xF0   ? byte(i + 1) >= 0x90 && byte(i + 1) <= 0xBF
                                                   : b == 0xF4 ? byte(i + 1) >= 0x80 && byte(i + 1) <= 0x8F
                                                               : continuation(i + 1));
      length = second && continuation(i + 2) && continuation(i + 3) ? 4 : 0;
    }
    if (length == 0) {
      // Only one byte is consumed, so the following bytes are judged afresh: E2 82 41 gives two
      // U+FFFD, then "A".
      out += REPLACEMENT;
      ++i;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
  return out;
}

} // namespace vmr
