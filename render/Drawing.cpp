// Drawing a scene with Cairo, to PNG or SVG: edges, nodes, labels, the
// legend; every step checks whether to stop, so that a large picture gives
// up within a fraction of a second when asked.

#include "Renderer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <thread>

#include <cairo-svg.h>
#include <cairo.h>

#include "Parallel.h"
#include "SceneText.h"

namespace vmr {

namespace {

/// How often a long loop asks whether to stop.
const std::size_t STOP_EVERY = 4096;

/// Tells the progress the stage and whether to stop; once stopped, it asks
/// no more: the answer stays.
class Stopper {
public:
  explicit Stopper(const DrawingProgress &progress) : progress(progress) {}
  bool now() {
    if (!stopped && progress && !progress(stage))
      stopped = true;
    return stopped;
  }
  bool already() const { return stopped; }
  void enter(DrawingStage next) { stage = next; }

private:
  const DrawingProgress &progress;
  DrawingStage stage = DrawingStage::DRAWING;
  bool stopped = false;
};

void setColour(cairo_t *cr, const Color &c) {
  cairo_set_source_rgba(cr, c.getR() / 255.0, c.getG() / 255.0, c.getB() / 255.0, c.getA() / 255.0);
}

bool sameStyle(const Scene &scene, std::size_t a, std::size_t b) {
  const Color &x = scene.edgeColour[a], &y = scene.edgeColour[b];
  return x.getR() == y.getR() && x.getG() == y.getG() && x.getB() == y.getB() && x.getA() == y.getA() &&
         scene.edgeWidth[a] == scene.edgeWidth[b];
}

/// Runs of edges of one colour and width go into one path, stroked once:
/// a stroke per edge costs far more on large graphs. Runs are kept short,
/// since a long path is slow to stroke and translucent edges of one run do
/// not darken where they cross.
void drawEdges(cairo_t *cr, const Scene &scene, Stopper &stop) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  const std::size_t count = scene.edgeColour.size();
  const std::size_t RUN = 64;
  for (std::size_t first = 0; first < count;) {
    if (first % STOP_EVERY < RUN && stop.now())
      return;
    std::size_t last = first;
    while (last < count && last - first < RUN && sameStyle(scene, first, last)) {
      const Point2 &start = scene.edgePoints[scene.edgeStart[last]];
      cairo_move_to(cr, start.x, start.y);
      for (unsigned int k = scene.edgeStart[last] + 1; k < scene.edgeStart[last + 1]; ++k)
        cairo_line_to(cr, scene.edgePoints[k].x, scene.edgePoints[k].y);
      ++last;
    }
    setColour(cr, scene.edgeColour[first]);
    cairo_set_line_width(cr, scene.edgeWidth[first]);
    cairo_stroke(cr);
    first = last;
  }
}

/// The pixels of a Cairo image, premultiplied ARGB in native order, with
/// the rows [firstRow, endRow) the only ones written.
struct PixelBand {
  unsigned char *data;
  int stride, width;
  int firstRow, endRow;

  /// Lays colour c over the pixel with an opacity of alpha/256.
  void blend(int x, int y, const Color &c, std::uint32_t alpha) const {
    if (x < 0 || x >= width || y < firstRow || y >= endRow || alpha == 0)
      return;
    std::uint32_t *pixel = reinterpret_cast<std::uint32_t *>(data + static_cast<std::ptrdiff_t>(y) * stride) + x;
    const std::uint32_t keep = 256 - alpha;
    const std::uint32_t old = *pixel;
    // Integer "over" in 1/256 steps: this runs a billion times on a large graph.
    const auto channel = [&](int shift, std::uint32_t value) {
      return ((value * alpha + ((old >> shift) & 255) * keep) >> 8) << shift;
    };
    *pixel = channel(24, 255) | channel(16, c.getR()) | channel(8, c.getG()) | channel(0, c.getB());
  }

  /// A one-pixel line from a to b, each step along its long axis shared
  /// between the two pixels it passes between (Wu's method), only the part
  /// within the band visited; opacity is the colour's alpha times strength.
  void line(Point2 a, Point2 b, const Color &c, double strength) const {
    const std::uint32_t opacity =
        static_cast<std::uint32_t>(std::min(1.0, std::max(0.0, strength)) * c.getA() * 256 / 255 + 0.5);
    const auto split = [opacity](double f, std::uint32_t &near, std::uint32_t &far) {
      const std::uint32_t w = static_cast<std::uint32_t>(f * 256);
      far = (opacity * w) >> 8;
      near = opacity - far;
    };
    std::uint32_t near, far;
    const double dx = b.x - a.x, dy = b.y - a.y;
    if (std::fabs(dx) >= std::fabs(dy)) {
      if (dx == 0)
        return blend(static_cast<int>(a.x), static_cast<int>(a.y), c, opacity);
      if (a.x > b.x)
        std::swap(a, b);
      const double slope = dy / dx;
      double from = a.x, to = b.x;
      // Only the columns whose line height falls in the band's rows.
      if (slope != 0) {
        const double x0 = a.x + (firstRow - 1 - a.y) / slope, x1 = a.x + (endRow + 1 - a.y) / slope;
        from = std::max(from, std::min(x0, x1));
        to = std::min(to, std::max(x0, x1));
      } else if (a.y < firstRow - 1 || a.y > endRow + 1) {
        return;
      }
      const int first = std::max(0, static_cast<int>(std::ceil(from - 0.5)));
      const int last = std::min(width - 1, static_cast<int>(std::floor(to - 0.5)));
      for (int i = first; i <= last; ++i) {
        const double t = a.y + slope * (i + 0.5 - a.x) - 0.5;
        const int j = static_cast<int>(std::floor(t));
        split(t - j, near, far);
        blend(i, j, c, near);
        blend(i, j + 1, c, far);
      }
      return;
    }
    if (a.y > b.y)
      std::swap(a, b);
    const double slope = dx / dy;
    const int first = std::max(firstRow, static_cast<int>(std::ceil(a.y - 0.5)));
    const int last = std::min(endRow - 1, static_cast<int>(std::floor(b.y - 0.5)));
    for (int j = first; j <= last; ++j) {
      const double t = a.x + slope * (j + 0.5 - a.y) - 0.5;
      const int i = static_cast<int>(std::floor(t));
      split(t - i, near, far);
      blend(i, j, c, near);
      blend(i + 1, j, c, far);
    }
  }
};

/// Every edge as one-pixel lines straight into the image, thinner edges
/// fainter; the rows are split into bands drawn by threads, each drawing
/// every edge in order, so the picture is the same however many run. The
/// first band's thread asks whether to stop; the others follow its answer.
void rasteriseEdges(cairo_surface_t *surface, const Scene &scene, Stopper &stop) {
  cairo_surface_flush(surface);
  unsigned char *data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int bands = static_cast<int>(threadsToUse(0));
  const int rows = (height + bands - 1) / bands;
  std::atomic<bool> halted(false);
  std::atomic<int> finished(0);
  const auto drawBand = [&](int band, int first, int end) {
    const PixelBand pixels{data, stride, width, first, end};
    for (std::size_t e = 0; e + 1 < scene.edgeStart.size(); ++e) {
      if (e % STOP_EVERY == 0) {
        if (band == 0 && stop.now())
          halted = true;
        if (halted)
          break;
      }
      const double strength = std::min(1.0, static_cast<double>(scene.edgeWidth[e]));
      for (unsigned int k = scene.edgeStart[e] + 1; k < scene.edgeStart[e + 1]; ++k)
        pixels.line(scene.edgePoints[k - 1], scene.edgePoints[k], scene.edgeColour[e], strength);
    }
    ++finished;
  };
  std::vector<std::thread> workers;
  for (int b = 1; b < bands; ++b) {
    const int first = std::min(height, b * rows), end = std::min(height, first + rows);
    workers.emplace_back(drawBand, b, first, end);
  }
  drawBand(0, 0, std::min(height, rows));
  // The calling thread alone may ask whether to stop: it goes on asking
  // while the other bands are drawn.
  while (!halted && finished < bands) {
    if (stop.now())
      halted = true;
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (std::thread &worker : workers)
    worker.join();
  cairo_surface_mark_dirty(surface);
}

bool sameColour(const Color &a, const Color &b) {
  return a.getR() == b.getR() && a.getG() == b.getG() && a.getB() == b.getB() && a.getA() == b.getA();
}

/// Runs of nodes of one colour are filled as one path, as edges are
/// stroked: a fill a node costs far more on a large graph. Of opaque nodes
/// the picture is the same; translucent ones of one run do not darken
/// where they overlap.
void drawNodes(cairo_t *cr, const Scene &scene, Stopper &stop) {
  const std::size_t count = scene.nodeCentre.size();
  const std::size_t RUN = 256;
  for (std::size_t first = 0; first < count;) {
    if (first % STOP_EVERY < RUN && stop.now())
      return;
    std::size_t last = first;
    while (last < count && last - first < RUN && sameColour(scene.nodeFill[first], scene.nodeFill[last])) {
      const Point2 c = scene.nodeCentre[last], r = scene.nodeRadius[last];
      cairo_new_sub_path(cr);
      if (r.x == r.y) {
        cairo_arc(cr, c.x, c.y, r.x, 0, 2 * M_PI);
      } else {
        cairo_save(cr);
        cairo_translate(cr, c.x, c.y);
        cairo_scale(cr, r.x, r.y);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
      }
      ++last;
    }
    setColour(cr, scene.nodeFill[first]);
    cairo_fill(cr);
    first = last;
  }
}

/// The labels where the scene put them, dark with a light halo so that
/// they read on any fill and where they run past their node.
void drawLabels(cairo_t *cr, const Scene &scene, Stopper &stop) {
  if (scene.labels.empty())
    return;
  const double side = std::min(scene.width, scene.height);
  useSceneFont(cr, scene.labelFontSize);
  cairo_set_line_width(cr, std::max(2.0, side / 400));
  for (std::size_t k = 0; k < scene.labels.size(); ++k) {
    if (k % 256 == 0 && stop.now())
      return;
    const SceneLabel &label = scene.labels[k];
    cairo_move_to(cr, label.origin.x, label.origin.y);
    cairo_text_path(cr, label.text.c_str());
    cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
    cairo_stroke_preserve(cr);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_fill(cr);
  }
}

/// The legend's text: dark, at the base line given.
void legendText(cairo_t *cr, double x, double y, const std::string &text) {
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text.c_str());
}

std::string numberText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

/// The legend in its column: the title, then a swatch and text a category,
/// or a colour bar from the highest value (top) to the lowest.
void drawLegend(cairo_t *cr, const Scene &scene) {
  const Legend &legend = scene.legend;
  if (legend.kind == Legend::NONE)
    return;
  const double font = std::max(8.0, std::min(scene.width, scene.height) / 60.0);
  useSceneFont(cr, font);
  const double left = legend.left + font / 2;
  double y = std::max(8.0, 0.04 * std::min(scene.width, scene.height)) + font;
  legendText(cr, left, y, legend.title);
  y += font * 0.8;
  if (legend.kind == Legend::CATEGORIES) {
    for (std::size_t k = 0; k < legend.colours.size(); ++k) {
      setColour(cr, legend.colours[k]);
      cairo_rectangle(cr, left, y + font * 0.2, font, font);
      cairo_fill(cr);
      legendText(cr, left + 1.5 * font, y + font * 1.05, legend.texts[k]);
      y += font * 1.5;
    }
    return;
  }
  const double top = y + font * 0.6, height = std::max(font * 4, 0.5 * scene.height), width = font;
  cairo_pattern_t *gradient = cairo_pattern_create_linear(0, top + height, 0, top);
  for (int stop = 0; stop < 10; ++stop) {
    const Color &c = COLOUR_MAP[stop];
    cairo_pattern_add_color_stop_rgb(gradient, stop / 9.0, c.getR() / 255.0, c.getG() / 255.0, c.getB() / 255.0);
  }
  cairo_rectangle(cr, left, top, width, height);
  cairo_set_source(cr, gradient);
  cairo_fill(cr);
  cairo_pattern_destroy(gradient);
  legendText(cr, left + width + font / 2, top + font * 0.8, numberText(legend.high));
  legendText(cr, left + width + font / 2, top + height, numberText(legend.low));
}

/// Draws the scene; false, with failure, when Cairo fails or stop asked.
bool drawOn(cairo_surface_t *surface, const Scene &scene, Stopper &stop, std::string &failure) {
  cairo_t *cr = cairo_create(surface);
  setColour(cr, scene.background);
  cairo_paint(cr);
  if (scene.edgesRasterised && cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE)
    rasteriseEdges(surface, scene, stop);
  else
    drawEdges(cr, scene, stop);
  if (!stop.already())
    drawNodes(cr, scene, stop);
  if (!stop.already())
    drawLabels(cr, scene, stop);
  if (!stop.already())
    drawLegend(cr, scene);
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  if (stop.already()) {
    failure = "interrupted";
    return false;
  }
  if (status != CAIRO_STATUS_SUCCESS) {
    failure = std::string("cannot draw the picture: ") + cairo_status_to_string(status);
    return false;
  }
  return true;
}

/// Where Cairo writes the picture: the stream, unless stopped.
struct Destination {
  std::ostream &out;
  Stopper &stop;
};

cairo_status_t writeToStream(void *closure, const unsigned char *data, unsigned int length) {
  Destination &to = *static_cast<Destination *>(closure);
  if (to.stop.now())
    return CAIRO_STATUS_WRITE_ERROR;
  to.out.write(reinterpret_cast<const char *>(data), length);
  return to.out ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

bool surfaceFailed(cairo_surface_t *surface, std::string &failure) {
  const cairo_status_t status = cairo_surface_status(surface);
  if (status == CAIRO_STATUS_SUCCESS)
    return false;
  failure = std::string("cannot draw the picture: ") + cairo_status_to_string(status);
  return true;
}

bool drawPng(const Scene &scene, Destination &to, std::string &failure) {
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(scene.width),
                                                        static_cast<int>(scene.height));
  if (surfaceFailed(surface, failure)) {
    cairo_surface_destroy(surface);
    return false;
  }
  bool drawn = drawOn(surface, scene, to.stop, failure);
  if (drawn) {
    to.stop.enter(DrawingStage::WRITING);
    const cairo_status_t written = cairo_surface_write_to_png_stream(surface, writeToStream, &to);
    if (to.stop.already()) {
      failure = "interrupted";
      drawn = false;
    } else if (written != CAIRO_STATUS_SUCCESS) {
      failure = std::string("cannot write the picture: ") + cairo_status_to_string(written);
      drawn = false;
    }
  }
  cairo_surface_destroy(surface);
  return drawn;
}

bool drawSvg(const Scene &scene, Destination &to, std::string &failure) {
  cairo_surface_t *surface = cairo_svg_surface_create_for_stream(writeToStream, &to, scene.width, scene.height);
  if (surfaceFailed(surface, failure)) {
    cairo_surface_destroy(surface);
    return false;
  }
  // Sizes in pixels: in points a viewer would draw it a third larger.
  cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
  bool drawn = drawOn(surface, scene, to.stop, failure);
  cairo_surface_finish(surface);
  if (drawn && to.stop.already()) {
    failure = "interrupted";
    drawn = false;
  } else if (drawn && surfaceFailed(surface, failure)) {
    drawn = false;
  }
  cairo_surface_destroy(surface);
  return drawn;
}

} // namespace

bool drawScene(const Scene &scene, PictureFormat format, std::ostream &out, std::string &failure,
               const DrawingProgress &progress) {
  Stopper stopper(progress);
  Destination to{out, stopper};
  return format == PictureFormat::PNG ? drawPng(scene, to, failure) : drawSvg(scene, to, failure);
}

bool drawGraph(const Graph &graph, const RenderOptions &options, PictureFormat format, std::ostream &out,
               std::vector<std::string> &notes, std::string &failure, const DrawingProgress &progress) {
  Scene scene;
  const SceneBuilt built = buildScene(graph, options, scene, failure);
  notes = scene.notes;
  if (built == SceneBuilt::STOPPED)
    failure = "interrupted";
  return built == SceneBuilt::BUILT && drawScene(scene, format, out, failure, progress);
}

} // namespace vmr
