#include "Renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>

#include <cairo-svg.h>
#include <cairo.h>

#include <vemra/ColorProperty.h>
#include <vemra/Graph.h>
#include <vemra/LayoutProperty.h>
#include <vemra/SizeProperty.h>
#include <vemra/StringProperty.h>

namespace vmr {

namespace {

const Color DEFAULT_NODE_FILL(52, 101, 164, 255);
const Color DEFAULT_EDGE_COLOUR(136, 138, 133, 255);

template <typename P>
const P *viewProperty(const Graph &graph, const std::string &name) {
  return dynamic_cast<const P *>(graph.findProperty(name));
}

template <typename T>
std::vector<T> collect(Iterator<T> *it) {
  std::unique_ptr<Iterator<T>> owned(it);
  std::vector<T> all;
  while (owned->hasNext())
    all.push_back(owned->next());
  return all;
}

/// The model-space picture before it is fitted: positions, sizes (0 where
/// the graph gives none) and edge routes.
struct Model {
  std::vector<Point2> centre;
  std::vector<Point2> size;
  bool sized = false;
  std::vector<unsigned int> edgeStart;
  std::vector<Point2> edgePoints;
  std::vector<float> edgeWidth;
};

/// Whether the layout places the nodes anywhere: a missing layout or one
/// with every node on one spot says nothing.
bool layoutPlacesNodes(const LayoutProperty *layout, const std::vector<node> &nodes) {
  if (layout == nullptr || nodes.empty())
    return false;
  const Coord first = layout->getNodeValue(nodes.front());
  for (const node n : nodes) {
    const Coord c = layout->getNodeValue(n);
    if (c[0] != first[0] || c[1] != first[1])
      return true;
  }
  return false;
}

/// Positions for a graph without them, spaced so that nodes of the sizes
/// given stay apart.
std::vector<Point2> computedPositions(const Graph &graph, const std::vector<node> &nodes,
                                      const std::vector<edge> &edges, double spacing) {
  unsigned int highest = 0;
  for (const node n : nodes)
    highest = std::max(highest, n.id);
  std::vector<unsigned int> local(static_cast<std::size_t>(highest) + 1, 0);
  for (unsigned int i = 0; i < nodes.size(); ++i)
    local[nodes[i].id] = i;
  std::vector<std::pair<unsigned int, unsigned int>> ends;
  ends.reserve(edges.size());
  for (const edge e : edges)
    ends.emplace_back(local[graph.source(e).id], local[graph.target(e).id]);
  std::vector<Point2> positions;
  computeLayout(static_cast<unsigned int>(nodes.size()), ends, LayoutOptions(), positions);
  for (Point2 &p : positions) {
    p.x *= spacing;
    p.y *= spacing;
  }
  return positions;
}

double medianDiameter(const std::vector<Point2> &size) {
  std::vector<double> diameters;
  diameters.reserve(size.size());
  for (const Point2 &s : size)
    diameters.push_back(std::max(s.x, s.y));
  if (diameters.empty())
    return 0;
  std::nth_element(diameters.begin(), diameters.begin() + diameters.size() / 2, diameters.end());
  return diameters[diameters.size() / 2];
}

Model modelOf(const Graph &graph, const std::vector<node> &nodes, const std::vector<edge> &edges,
              Scene &scene) {
  Model model;
  const LayoutProperty *layout = viewProperty<LayoutProperty>(graph, "viewLayout");
  const SizeProperty *sizes = viewProperty<SizeProperty>(graph, "viewSize");
  model.sized = sizes != nullptr;
  model.size.resize(nodes.size());
  if (sizes != nullptr)
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const Size s = sizes->getNodeValue(nodes[i]);
      model.size[i] = {std::max(0.0, static_cast<double>(s[0])), std::max(0.0, static_cast<double>(s[1]))};
    }
  const bool placed = layoutPlacesNodes(layout, nodes);
  if (placed) {
    model.centre.reserve(nodes.size());
    for (const node n : nodes) {
      const Coord c = layout->getNodeValue(n);
      model.centre.push_back({c[0], c[1]});
    }
  } else {
    const auto started = std::chrono::steady_clock::now();
    const double diameter = model.sized ? medianDiameter(model.size) : 0;
    model.centre = computedPositions(graph, nodes, edges, diameter > 0 ? 2.5 * diameter : 1.0);
    scene.layoutComputed = true;
    scene.layoutSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  }
  // Index of each node of the graph among the drawn ones, for the edge ends.
  unsigned int highest = 0;
  for (const node n : nodes)
    highest = std::max(highest, n.id);
  std::vector<unsigned int> local(nodes.empty() ? 0 : static_cast<std::size_t>(highest) + 1, 0);
  for (unsigned int i = 0; i < nodes.size(); ++i)
    local[nodes[i].id] = i;
  model.edgeStart.reserve(edges.size() + 1);
  model.edgeStart.push_back(0);
  model.edgePoints.reserve(edges.size() * 2);
  model.edgeWidth.reserve(edges.size());
  for (const edge e : edges) {
    model.edgePoints.push_back(model.centre[local[graph.source(e).id]]);
    if (placed)
      for (const Coord &bend : layout->getEdgeValue(e))
        model.edgePoints.push_back({bend[0], bend[1]});
    model.edgePoints.push_back(model.centre[local[graph.target(e).id]]);
    model.edgeStart.push_back(static_cast<unsigned int>(model.edgePoints.size()));
    float width = 0;
    if (sizes != nullptr) {
      const Size s = sizes->getEdgeValue(e);
      width = std::max(0.0f, (s[0] + s[1]) / 2);
    }
    model.edgeWidth.push_back(width);
  }
  return model;
}

/// The box every node's extent and every edge point lie in.
void modelBounds(const Model &model, double &minX, double &minY, double &maxX, double &maxY) {
  minX = minY = HUGE_VAL;
  maxX = maxY = -HUGE_VAL;
  for (std::size_t i = 0; i < model.centre.size(); ++i) {
    const Point2 c = model.centre[i], s = model.size[i];
    minX = std::min(minX, c.x - s.x / 2);
    maxX = std::max(maxX, c.x + s.x / 2);
    minY = std::min(minY, c.y - s.y / 2);
    maxY = std::max(maxY, c.y + s.y / 2);
  }
  for (const Point2 &p : model.edgePoints) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  if (!(minX <= maxX)) {
    minX = minY = -1;
    maxX = maxY = 1;
  }
}

/// A node's pixel size where the graph gives none: smaller as the picture
/// fills up, never below a pixel.
double defaultPixelDiameter(const Scene &scene, std::size_t nodeCount) {
  const double side = std::min(scene.width, scene.height);
  const double spread = 0.4 * side / std::sqrt(static_cast<double>(std::max<std::size_t>(1, nodeCount)));
  return std::min(24.0, std::max(1.5, spread));
}

void fit(const Model &model, Scene &scene) {
  double minX, minY, maxX, maxY;
  modelBounds(model, minX, minY, maxX, maxY);
  const std::size_t n = model.centre.size();
  const double unsizedRadius = model.sized ? 0 : defaultPixelDiameter(scene, n) / 2;
  const double margin = std::max(8.0, 0.04 * std::min(scene.width, scene.height)) + unsizedRadius;
  const double spanX = std::max(maxX - minX, 1e-12), spanY = std::max(maxY - minY, 1e-12);
  const double room = std::max(1.0, std::min(scene.width - 2 * margin, scene.height - 2 * margin));
  double scale = std::min(std::max(1.0, scene.width - 2 * margin) / spanX,
                          std::max(1.0, scene.height - 2 * margin) / spanY);
  // A single spot (one node, no size) is not blown up to fill the picture.
  if (maxX - minX < 1e-12 && maxY - minY < 1e-12)
    scale = room;
  const double offsetX = (scene.width - spanX * scale) / 2;
  const double offsetY = (scene.height - spanY * scale) / 2;
  // Model y grows upwards, the picture's downwards.
  const auto place = [&](const Point2 &p) {
    return Point2{offsetX + (p.x - minX) * scale, scene.height - (offsetY + (p.y - minY) * scale)};
  };
  scene.nodeCentre.resize(n);
  scene.nodeRadius.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    scene.nodeCentre[i] = place(model.centre[i]);
    scene.nodeRadius[i] = model.sized ? Point2{std::max(0.5, model.size[i].x * scale / 2),
                                               std::max(0.5, model.size[i].y * scale / 2)}
                                      : Point2{unsizedRadius, unsizedRadius};
  }
  scene.edgeStart = model.edgeStart;
  scene.edgePoints.resize(model.edgePoints.size());
  for (std::size_t k = 0; k < model.edgePoints.size(); ++k)
    scene.edgePoints[k] = place(model.edgePoints[k]);
  scene.edgeWidth.resize(model.edgeWidth.size());
  const float thinDefault = n > 1000 ? 0.3f : 1.0f;
  for (std::size_t k = 0; k < model.edgeWidth.size(); ++k)
    scene.edgeWidth[k] =
        model.edgeWidth[k] > 0 ? std::max(0.3f, static_cast<float>(model.edgeWidth[k] * scale)) : thinDefault;
}

void colourAndLabel(const Graph &graph, const std::vector<node> &nodes, const std::vector<edge> &edges,
                    const RenderOptions &options, Scene &scene) {
  const ColorProperty *colours = viewProperty<ColorProperty>(graph, "viewColor");
  scene.nodeFill.reserve(nodes.size());
  for (const node n : nodes)
    scene.nodeFill.push_back(colours != nullptr ? colours->getNodeValue(n) : DEFAULT_NODE_FILL);
  scene.edgeColour.reserve(edges.size());
  for (const edge e : edges)
    scene.edgeColour.push_back(colours != nullptr ? colours->getEdgeValue(e) : DEFAULT_EDGE_COLOUR);
  const StringProperty *labels = viewProperty<StringProperty>(graph, "viewLabel");
  scene.labels = options.labelsSaid ? options.labels : nodes.size() <= LABELLED_BY_DEFAULT;
  if (scene.labels && labels != nullptr) {
    scene.nodeLabel.reserve(nodes.size());
    for (const node n : nodes)
      scene.nodeLabel.push_back(labels->getNodeValue(n));
  }
}

} // namespace

Scene buildScene(const Graph &graph, const RenderOptions &options) {
  Scene scene;
  scene.width = options.width;
  scene.height = options.height;
  const std::vector<node> nodes = collect(graph.nodeIterator());
  const std::vector<edge> edges = collect(graph.edgeIterator());
  scene.nodeIds.reserve(nodes.size());
  for (const node n : nodes)
    scene.nodeIds.push_back(n.id);
  const Model model = modelOf(graph, nodes, edges, scene);
  fit(model, scene);
  colourAndLabel(graph, nodes, edges, options, scene);
  scene.edgesRasterised = edges.size() > STROKED_EDGES_AT_MOST;
  return scene;
}

namespace {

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
void drawEdges(cairo_t *cr, const Scene &scene) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  const std::size_t count = scene.edgeColour.size();
  const std::size_t RUN = 64;
  for (std::size_t first = 0; first < count;) {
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
/// every edge in order, so the picture is the same however many run.
void rasteriseEdges(cairo_surface_t *surface, const Scene &scene) {
  cairo_surface_flush(surface);
  unsigned char *data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int bands = static_cast<int>(std::min(16u, std::max(1u, std::thread::hardware_concurrency())));
  const int rows = (height + bands - 1) / bands;
  const auto drawBand = [&](int first, int end) {
    const PixelBand band{data, stride, width, first, end};
    for (std::size_t e = 0; e + 1 < scene.edgeStart.size(); ++e) {
      const double strength = std::min(1.0, static_cast<double>(scene.edgeWidth[e]));
      for (unsigned int k = scene.edgeStart[e] + 1; k < scene.edgeStart[e + 1]; ++k)
        band.line(scene.edgePoints[k - 1], scene.edgePoints[k], scene.edgeColour[e], strength);
    }
  };
  std::vector<std::thread> workers;
  for (int b = 0; b < bands; ++b) {
    const int first = std::min(height, b * rows), end = std::min(height, first + rows);
    workers.emplace_back(drawBand, first, end);
  }
  for (std::thread &worker : workers)
    worker.join();
  cairo_surface_mark_dirty(surface);
}

void drawNodes(cairo_t *cr, const Scene &scene) {
  for (std::size_t i = 0; i < scene.nodeCentre.size(); ++i) {
    const Point2 c = scene.nodeCentre[i], r = scene.nodeRadius[i];
    cairo_save(cr);
    cairo_translate(cr, c.x, c.y);
    cairo_scale(cr, r.x, r.y);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    setColour(cr, scene.nodeFill[i]);
    cairo_fill(cr);
  }
}

/// Labels centred on their nodes, dark with a light halo so that they read
/// on any fill and where they run past their node.
void drawLabels(cairo_t *cr, const Scene &scene) {
  const double side = std::min(scene.width, scene.height);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, std::max(8.0, side / 70));
  cairo_set_line_width(cr, std::max(2.0, side / 400));
  for (std::size_t i = 0; i < scene.nodeLabel.size(); ++i) {
    const std::string &text = scene.nodeLabel[i];
    if (text.empty())
      continue;
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    const Point2 c = scene.nodeCentre[i];
    cairo_move_to(cr, c.x - extents.x_bearing - extents.width / 2,
                  c.y - extents.y_bearing - extents.height / 2);
    cairo_text_path(cr, text.c_str());
    cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
    cairo_stroke_preserve(cr);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_fill(cr);
  }
}

void drawOn(cairo_surface_t *surface, const Scene &scene) {
  cairo_t *cr = cairo_create(surface);
  setColour(cr, scene.background);
  cairo_paint(cr);
  if (scene.edgesRasterised && cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE)
    rasteriseEdges(surface, scene);
  else
    drawEdges(cr, scene);
  drawNodes(cr, scene);
  if (scene.labels)
    drawLabels(cr, scene);
  cairo_destroy(cr);
}

cairo_status_t writeToStream(void *closure, const unsigned char *data, unsigned int length) {
  std::ostream &out = *static_cast<std::ostream *>(closure);
  out.write(reinterpret_cast<const char *>(data), length);
  return out ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

bool surfaceFailed(cairo_surface_t *surface, std::string &failure) {
  const cairo_status_t status = cairo_surface_status(surface);
  if (status == CAIRO_STATUS_SUCCESS)
    return false;
  failure = std::string("cannot draw the picture: ") + cairo_status_to_string(status);
  return true;
}

} // namespace

bool drawScene(const Scene &scene, PictureFormat format, std::ostream &out, std::string &failure) {
  if (format == PictureFormat::PNG) {
    cairo_surface_t *surface = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, static_cast<int>(scene.width), static_cast<int>(scene.height));
    if (surfaceFailed(surface, failure)) {
      cairo_surface_destroy(surface);
      return false;
    }
    drawOn(surface, scene);
    const cairo_status_t written = cairo_surface_write_to_png_stream(surface, writeToStream, &out);
    cairo_surface_destroy(surface);
    if (written != CAIRO_STATUS_SUCCESS) {
      failure = std::string("cannot write the picture: ") + cairo_status_to_string(written);
      return false;
    }
    return true;
  }
  cairo_surface_t *surface =
      cairo_svg_surface_create_for_stream(writeToStream, &out, scene.width, scene.height);
  if (surfaceFailed(surface, failure)) {
    cairo_surface_destroy(surface);
    return false;
  }
  drawOn(surface, scene);
  cairo_surface_finish(surface);
  const bool failed = surfaceFailed(surface, failure);
  cairo_surface_destroy(surface);
  return !failed;
}

} // namespace vmr
