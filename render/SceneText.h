#ifndef VEMRA_RENDER_SCENETEXT_H
#define VEMRA_RENDER_SCENETEXT_H

// Text as the scene measures it and the drawing draws it: one font, so
// that the boxes labels are placed by are the boxes they fill.

#include <string>

#include <cairo.h>

namespace vmr {

/// Sets the font labels and legends are drawn in.
void useSceneFont(cairo_t *cr, double size);

/// Measures text in the font a useSceneFont context has.
class TextMeasure {
public:
  explicit TextMeasure(double fontSize);
  ~TextMeasure();
  TextMeasure(const TextMeasure &) = delete;
  TextMeasure &operator=(const TextMeasure &) = delete;

  /// The extents of text (valid UTF-8); all zero when Cairo cannot say.
  cairo_text_extents_t extents(const std::string &text);

private:
  cairo_surface_t *surface;
  cairo_t *cr;
};

} // namespace vmr

#endif
