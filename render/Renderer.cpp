// The scene: what the picture shows, in pixels, built from the graph's view
// properties (or a computed layout), with the labels placed and the legend.

#include "Renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <utility>

#include <vemra/ColorProperty.h>
#include <vemra/DoubleProperty.h>
#include <vemra/Graph.h>
#include <vemra/LayoutProperty.h>
#include <vemra/SizeProperty.h>

#include "GraphLayout.h"
#include "SceneText.h"

namespace vmr {

const Color CATEGORY_PALETTE[10] = {{78, 121, 167, 255},  {242, 142, 43, 255}, {225, 87, 89, 255},
                                    {118, 183, 178, 255}, {89, 161, 79, 255},  {237, 201, 72, 255},
                                    {176, 122, 161, 255}, {255, 157, 167, 255}, {156, 117, 95, 255},
                                    {186, 176, 172, 255}};
const Color COLOUR_MAP[10] = {{68, 1, 84, 255},    {72, 40, 120, 255},  {62, 74, 137, 255},  {49, 104, 142, 255},
                              {38, 130, 142, 255}, {31, 158, 137, 255}, {53, 183, 121, 255}, {109, 205, 89, 255},
                              {180, 222, 44, 255}, {253, 231, 37, 255}};
const Color NO_VALUE_COLOUR(150, 150, 150, 255);

/// The colour map at t, 0 to 1.
Color colourMapAt(double t) {
  const double at = std::min(1.0, std::max(0.0, t)) * 9;
  const int low = std::min(8, static_cast<int>(at));
  const double f = at - low;
  const Color &a = COLOUR_MAP[low], &b = COLOUR_MAP[low + 1];
  const auto mix = [f](int x, int y) { return static_cast<unsigned char>(std::lround(x + (y - x) * f)); };
  return Color(mix(a.getR(), b.getR()), mix(a.getG(), b.getG()), mix(a.getB(), b.getB()), 255);
}

namespace {

const Color DEFAULT_NODE_FILL(52, 101, 164, 255);
const Color DEFAULT_EDGE_COLOUR(136, 138, 133, 255);
/// The names a label is looked for under, in this order, without --label.
const char *const LABEL_PROPERTIES[] = {"viewLabel", "label", "name", "graphml::id"};
/// Node ids a note names at most.
const std::size_t NOTE_IDS = 5;

template <typename P>
const P *viewProperty(const Graph &graph, const std::string &name) {
  return dynamic_cast<const P *>(graph.findProperty(name));
}

bool finite(const Coord &c) { return std::isfinite(c[0]) && std::isfinite(c[1]); }

/// "not drawn: 2 nodes whose position is not finite (4, 9), and their
/// edges": what was left out, naming the first few by id.
std::string leftOutNote(const std::vector<unsigned int> &ids, const char *one, const char *many,
                        const char *what, const char *tailOne, const char *tailMany) {
  const bool single = ids.size() == 1;
  std::string text = "not drawn: " + std::to_string(ids.size()) + " " + (single ? one : many) + " " + what + " (";
  for (std::size_t k = 0; k < std::min(ids.size(), NOTE_IDS); ++k)
    text += (k == 0 ? "" : ", ") + std::to_string(ids[k]);
  if (ids.size() > NOTE_IDS)
    text += ", ...";
  return text + ")" + (single ? tailOne : tailMany);
}

/// The model-space picture before it is fitted: positions, sizes (0 where
/// the graph gives none), the nodes and edges kept, and the edge routes.
struct Model {
  std::vector<unsigned int> kept;  // indices into the skeleton's nodes
  std::vector<Point2> centre;      // of the kept nodes
  std::vector<Point2> size;
  bool sized = false;
  std::vector<unsigned int> edgesKept;  // indices into the skeleton's edges
  std::vector<unsigned int> edgeStart;
  std::vector<Point2> edgePoints;
  std::vector<float> edgeWidth;
};

/// The positions of the nodes: the graph's own, or computed. False when the
/// layout was stopped.
bool positionsOf(const Graph &graph, const GraphSkeleton &skeleton, const RenderOptions &options,
                 std::vector<Point2> &positions, Scene &scene) {
  if (hasLayout(graph)) {
    const LayoutProperty *layout = viewProperty<LayoutProperty>(graph, "viewLayout");
    positions.resize(skeleton.nodes.size());
    for (std::size_t i = 0; i < skeleton.nodes.size(); ++i) {
      const Coord c = layout->getNodeValue(skeleton.nodes[i]);
      positions[i] = {c[0], c[1]};
    }
    return true;
  }
  const auto started = std::chrono::steady_clock::now();
  if (!computeGraphLayout(graph, skeleton, options.layout, positions))
    return false;
  scene.layoutComputed = true;
  scene.layoutSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return true;
}

/// Keeps the nodes whose position and size are finite and the edges between
/// them whose bends are; says what it left out.
Model modelOf(const Graph &graph, const GraphSkeleton &skeleton, const std::vector<Point2> &positions,
              bool ownLayout, Scene &scene) {
  Model model;
  const SizeProperty *sizes = viewProperty<SizeProperty>(graph, "viewSize");
  const LayoutProperty *layout = ownLayout ? viewProperty<LayoutProperty>(graph, "viewLayout") : nullptr;
  model.sized = sizes != nullptr;
  const std::size_t n = skeleton.nodes.size();
  std::vector<unsigned int> keptIndex(n, ~0u);
  std::vector<unsigned int> badPosition, badSize, badBend;
  model.kept.reserve(n);
  model.centre.reserve(n);
  model.size.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Point2 p = positions[i];
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
      badPosition.push_back(skeleton.nodes[i].id);
      continue;
    }
    Point2 s;
    if (sizes != nullptr) {
      const Size given = sizes->getNodeValue(skeleton.nodes[i]);
      if (!finite(given)) {
        badSize.push_back(skeleton.nodes[i].id);
        continue;
      }
      s = {std::max(0.0, static_cast<double>(given[0])), std::max(0.0, static_cast<double>(given[1]))};
    }
    keptIndex[i] = static_cast<unsigned int>(model.kept.size());
    model.kept.push_back(static_cast<unsigned int>(i));
    model.centre.push_back(p);
    model.size.push_back(s);
  }
  model.edgeStart.reserve(skeleton.edges.size() + 1);
  model.edgeStart.push_back(0);
  model.edgePoints.reserve(skeleton.edges.size() * 2);
  for (std::size_t k = 0; k < skeleton.edges.size(); ++k) {
    const unsigned int from = keptIndex[skeleton.ends[k].first], to = keptIndex[skeleton.ends[k].second];
    if (from == ~0u || to == ~0u)
      continue;
    const edge e = skeleton.edges[k];
    std::vector<Coord> bends;
    if (layout != nullptr)
      bends = layout->getEdgeValue(e);
    if (!std::all_of(bends.begin(), bends.end(), finite)) {
      badBend.push_back(e.id);
      continue;
    }
    model.edgePoints.push_back(model.centre[from]);
    for (const Coord &bend : bends)
      model.edgePoints.push_back({bend[0], bend[1]});
    model.edgePoints.push_back(model.centre[to]);
    model.edgeStart.push_back(static_cast<unsigned int>(model.edgePoints.size()));
    model.edgesKept.push_back(static_cast<unsigned int>(k));
    float width = 0;
    if (sizes != nullptr) {
      const Size s = sizes->getEdgeValue(e);
      const float w = (s[0] + s[1]) / 2;
      width = std::isfinite(w) ? std::max(0.0f, w) : 0.0f;
    }
    model.edgeWidth.push_back(width);
  }
  if (!badPosition.empty())
    scene.notes.push_back(leftOutNote(badPosition, "node", "nodes", "whose position is not finite", ", and its edges",
                                      ", and their edges"));
  if (!badSize.empty())
    scene.notes.push_back(
        leftOutNote(badSize, "node", "nodes", "whose size is not finite", ", and its edges", ", and their edges"));
  if (!badBend.empty())
    scene.notes.push_back(leftOutNote(badBend, "edge", "edges", "with a bend that is not finite", "", ""));
  return model;
}

/// A node's pixel size where the graph gives none: smaller as the picture
/// fills up, never below a pixel.
double defaultPixelDiameter(double side, std::size_t nodeCount) {
  const double spread = 0.4 * side / std::sqrt(static_cast<double>(std::max<std::size_t>(1, nodeCount)));
  return std::min(24.0, std::max(1.5, spread));
}

/// The picture's part the drawing fits in: all of it but the legend's column.
struct Frame {
  double width, height;
};

/// How model space maps to the picture: x_pixel = offsetX + x scale, y
/// likewise but downwards.
struct Fit {
  double scale = 1, offsetX = 0, offsetY = 0;
  double largestRadius = 0;  // no node is drawn wider than twice this
};

/// A node's drawn half width for a model half width at a scale.
double drawnRadius(double half, double scale, double largest) {
  return std::min(largest, std::max(0.5, half * scale));
}

/// The pixel box of the drawing at a scale, every node as wide as drawn
/// (or, withSizes false, its centre alone).
void pixelBounds(const Model &model, double scale, double largest, bool withSizes, double box[4]) {
  box[0] = box[1] = HUGE_VAL;
  box[2] = box[3] = -HUGE_VAL;
  withSizes = withSizes && model.sized;
  for (std::size_t i = 0; i < model.centre.size(); ++i) {
    const double rx = withSizes ? drawnRadius(model.size[i].x / 2, scale, largest) : 0;
    const double ry = withSizes ? drawnRadius(model.size[i].y / 2, scale, largest) : 0;
    box[0] = std::min(box[0], model.centre[i].x * scale - rx);
    box[2] = std::max(box[2], model.centre[i].x * scale + rx);
    box[1] = std::min(box[1], model.centre[i].y * scale - ry);
    box[3] = std::max(box[3], model.centre[i].y * scale + ry);
  }
  for (const Point2 &p : model.edgePoints) {
    box[0] = std::min(box[0], p.x * scale);
    box[2] = std::max(box[2], p.x * scale);
    box[1] = std::min(box[1], p.y * scale);
    box[3] = std::max(box[3], p.y * scale);
  }
  if (!(box[0] <= box[2]))
    box[0] = box[1] = box[2] = box[3] = 0;
}

/// The largest scale at which the drawing fits the frame within the margin:
/// nodes as large as the file says against the distances, but none wider
/// than twice largestRadius, however far that zooms in. The drawn width
/// grows with the scale, so the scale is found by halving the interval.
Fit fitOf(const Model &model, const Frame &frame, double pictureSide, double margin) {
  Fit fit;
  fit.largestRadius = NODE_SHARE_AT_MOST * pictureSide / 2;
  const double roomX = std::max(1.0, frame.width - 2 * margin), roomY = std::max(1.0, frame.height - 2 * margin);
  const auto fits = [&](double scale) {
    double box[4];
    pixelBounds(model, scale, fit.largestRadius, true, box);
    return box[2] - box[0] <= roomX && box[3] - box[1] <= roomY;
  };
  // The scale that fits the nodes' extents as the file gives them: right
  // unless that draws a node wider than allowed, or one below a pixel.
  double extents[4], centres[4];
  pixelBounds(model, 1, HUGE_VAL, true, extents);
  pixelBounds(model, 1, 0, false, centres);
  const double spanX = centres[2] - centres[0], spanY = centres[3] - centres[1];
  const double asGiven = std::min(roomX / std::max(extents[2] - extents[0], 1e-300),
                                  roomY / std::max(extents[3] - extents[1], 1e-300));
  double widest = 0;
  for (const Point2 &size : model.size)
    widest = std::max(widest, std::max(size.x, size.y));
  // A single spot (one node) is not blown up to fill the picture.
  if (spanX <= 0 && spanY <= 0) {
    fit.scale = 1;
  } else if (widest * asGiven / 2 <= fit.largestRadius && fits(asGiven)) {
    fit.scale = asGiven;
  } else {
    double low = 0, high = std::min(spanX > 0 ? roomX / spanX : HUGE_VAL, spanY > 0 ? roomY / spanY : HUGE_VAL);
    if (fits(high))
      low = high;
    for (int round = 0; round < 50 && high - low > 1e-12 * high; ++round) {
      const double middle = (low + high) / 2;
      (fits(middle) ? low : high) = middle;
    }
    fit.scale = low > 0 && std::isfinite(low) ? low : 1;
  }
  double box[4];
  pixelBounds(model, fit.scale, fit.largestRadius, true, box);
  fit.offsetX = (frame.width - (box[2] - box[0])) / 2 - box[0];
  fit.offsetY = (frame.height - (box[3] - box[1])) / 2 - box[1];
  return fit;
}

void place(const Model &model, const Frame &frame, Scene &scene) {
  const std::size_t n = model.centre.size();
  const double side = std::min(frame.width, frame.height);
  const double unsizedRadius = model.sized ? 0 : defaultPixelDiameter(side, n) / 2;
  const double margin = std::max(8.0, 0.04 * std::min(scene.width, scene.height)) + unsizedRadius;
  const Fit fit = fitOf(model, frame, std::min(scene.width, scene.height), margin);
  // Model y grows upwards, the picture's downwards.
  const auto at = [&](const Point2 &p) {
    return Point2{fit.offsetX + p.x * fit.scale, frame.height - (fit.offsetY + p.y * fit.scale)};
  };
  scene.nodeCentre.resize(n);
  scene.nodeRadius.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    scene.nodeCentre[i] = at(model.centre[i]);
    scene.nodeRadius[i] = model.sized ? Point2{drawnRadius(model.size[i].x / 2, fit.scale, fit.largestRadius),
                                               drawnRadius(model.size[i].y / 2, fit.scale, fit.largestRadius)}
                                      : Point2{unsizedRadius, unsizedRadius};
  }
  scene.edgeStart = model.edgeStart;
  scene.edgePoints.resize(model.edgePoints.size());
  for (std::size_t k = 0; k < model.edgePoints.size(); ++k)
    scene.edgePoints[k] = at(model.edgePoints[k]);
  scene.edgeWidth.resize(model.edgeWidth.size());
  const float thinDefault = n > 1000 ? 0.3f : 1.0f;
  const float widest = static_cast<float>(fit.largestRadius);
  for (std::size_t k = 0; k < model.edgeWidth.size(); ++k)
    scene.edgeWidth[k] = model.edgeWidth[k] > 0
                             ? std::min(widest, std::max(0.3f, static_cast<float>(model.edgeWidth[k] * fit.scale)))
                             : thinDefault;
}

/// The node colours by a property's values, and the legend saying which is
/// which. False, with failure, when the graph has no such property.
bool colourBy(const Graph &graph, const std::string &name, const GraphSkeleton &skeleton, const Model &model,
              Scene &scene, std::string &failure) {
  const PropertyInterface *property = graph.findProperty(name);
  if (property == nullptr) {
    failure = "no property \"" + validUtf8(name) + "\" to colour by (the graph's properties are listed by vmrb info)";
    return false;
  }
  scene.legend.title = validUtf8(name);
  scene.nodeFill.resize(model.kept.size());
  if (const auto *reals = dynamic_cast<const DoubleProperty *>(property)) {
    std::vector<double> value(model.kept.size());
    double low = HUGE_VAL, high = -HUGE_VAL;
    for (std::size_t i = 0; i < value.size(); ++i) {
      value[i] = reals->getNodeValue(skeleton.nodes[model.kept[i]]);
      if (std::isfinite(value[i])) {
        low = std::min(low, value[i]);
        high = std::max(high, value[i]);
      }
    }
    if (!(low <= high))
      low = high = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (std::isnan(value[i])) {
        scene.nodeFill[i] = NO_VALUE_COLOUR;
        continue;
      }
      const double t = high > low ? std::min(1.0, std::max(0.0, (value[i] - low) / (high - low))) : 0.5;
      scene.nodeFill[i] = colourMapAt(t);
    }
    scene.legend.kind = Legend::COLOUR_BAR;
    scene.legend.low = low;
    scene.legend.high = high;
    return true;
  }
  // Categories by value text, most frequent first, then in order of appearance.
  std::unordered_map<std::string, unsigned int> indexOf;
  std::vector<std::string> texts;
  std::vector<std::size_t> counts;
  std::vector<unsigned int> category(model.kept.size());
  for (std::size_t i = 0; i < model.kept.size(); ++i) {
    const std::string text = property->getNodeStringValue(skeleton.nodes[model.kept[i]]);
    const auto found = indexOf.emplace(text, static_cast<unsigned int>(texts.size()));
    if (found.second) {
      texts.push_back(text);
      counts.push_back(0);
    }
    category[i] = found.first->second;
    ++counts[category[i]];
  }
  std::vector<unsigned int> order(texts.size());
  for (unsigned int c = 0; c < order.size(); ++c)
    order[c] = c;
  std::stable_sort(order.begin(), order.end(), [&](unsigned int a, unsigned int b) { return counts[a] > counts[b]; });
  const std::size_t PALETTE = sizeof CATEGORY_PALETTE / sizeof CATEGORY_PALETTE[0];
  const std::size_t named = texts.size() <= PALETTE ? texts.size() : PALETTE - 1;
  std::vector<unsigned int> slot(texts.size(), static_cast<unsigned int>(PALETTE - 1));
  for (std::size_t r = 0; r < named; ++r) {
    slot[order[r]] = static_cast<unsigned int>(r);
    scene.legend.colours.push_back(CATEGORY_PALETTE[r]);
    const std::string shown = texts[order[r]].empty() ? "(empty)" : texts[order[r]];
    scene.legend.texts.push_back(validUtf8(shown) + " (" + std::to_string(counts[order[r]]) + ")");
  }
  if (named < texts.size()) {
    std::size_t rest = 0;
    for (std::size_t r = named; r < texts.size(); ++r)
      rest += counts[order[r]];
    scene.legend.colours.push_back(CATEGORY_PALETTE[PALETTE - 1]);
    scene.legend.texts.push_back(std::to_string(texts.size() - named) + " other values (" + std::to_string(rest) + ")");
  }
  for (std::size_t i = 0; i < category.size(); ++i)
    scene.nodeFill[i] = CATEGORY_PALETTE[slot[category[i]]];
  scene.legend.kind = Legend::CATEGORIES;
  return true;
}

void viewColours(const Graph &graph, const GraphSkeleton &skeleton, const Model &model, Scene &scene) {
  const ColorProperty *colours = viewProperty<ColorProperty>(graph, "viewColor");
  scene.nodeFill.reserve(model.kept.size());
  for (const unsigned int i : model.kept)
    scene.nodeFill.push_back(colours != nullptr ? colours->getNodeValue(skeleton.nodes[i]) : DEFAULT_NODE_FILL);
}

void edgeColours(const Graph &graph, const GraphSkeleton &skeleton, const Model &model, Scene &scene) {
  const ColorProperty *colours = viewProperty<ColorProperty>(graph, "viewColor");
  scene.edgeColour.reserve(model.edgesKept.size());
  for (const unsigned int k : model.edgesKept)
    scene.edgeColour.push_back(colours != nullptr ? colours->getEdgeValue(skeleton.edges[k]) : DEFAULT_EDGE_COLOUR);
}

/// Whether the property gives some node of the graph a label.
bool labelsAny(const PropertyInterface &property, const GraphSkeleton &skeleton) {
  if (!property.getNodeDefaultStringValue().empty())
    return true;
  for (const node n : skeleton.nodes)
    if (!property.getNodeStringValue(n).empty())
      return true;
  return false;
}

/// The property the labels come from; null for none. False, with failure,
/// when the one asked for is missing.
bool labelSource(const Graph &graph, const RenderOptions &options, const GraphSkeleton &skeleton,
                 const PropertyInterface *&source, std::string &failure) {
  source = nullptr;
  if (!options.labelProperty.empty()) {
    source = graph.findProperty(options.labelProperty);
    if (source == nullptr)
      failure = "no property \"" + validUtf8(options.labelProperty) +
                "\" to label by (the graph's properties are listed by vmrb info)";
    return source != nullptr;
  }
  for (const char *name : LABEL_PROPERTIES) {
    const PropertyInterface *candidate = graph.findProperty(name);
    if (candidate != nullptr && labelsAny(*candidate, skeleton)) {
      source = candidate;
      break;
    }
  }
  return true;
}

/// The boxes labels take, in cells of a grid, so that a new one is checked
/// only against those near it.
class PlacedBoxes {
public:
  explicit PlacedBoxes(double cellSide) : cell(std::max(1.0, cellSide)) {}

  /// Takes the box unless it overlaps one taken; says whether it did.
  bool take(const double box[4]) {
    const long left = cellOf(box[0]), right = cellOf(box[2]), top = cellOf(box[1]), bottom = cellOf(box[3]);
    for (long cx = left; cx <= right; ++cx)
      for (long cy = top; cy <= bottom; ++cy) {
        const auto found = cells.find(key(cx, cy));
        if (found == cells.end())
          continue;
        for (const unsigned int k : found->second)
          if (overlap(box, &boxes[4 * k]))
            return false;
      }
    const unsigned int index = static_cast<unsigned int>(boxes.size() / 4);
    boxes.insert(boxes.end(), box, box + 4);
    for (long cx = left; cx <= right; ++cx)
      for (long cy = top; cy <= bottom; ++cy)
        cells[key(cx, cy)].push_back(index);
    return true;
  }

private:
  long cellOf(double v) const { return static_cast<long>(std::floor(v / cell)); }
  static unsigned long long key(long x, long y) {
    return (static_cast<unsigned long long>(static_cast<unsigned int>(x)) << 32) | static_cast<unsigned int>(y);
  }
  static bool overlap(const double *a, const double *b) {
    return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
  }

  double cell;
  std::vector<double> boxes;
  std::unordered_map<unsigned long long, std::vector<unsigned int>> cells;
};

/// Labels centred on their nodes, the biggest nodes' first; one that would
/// overlap a label already placed is left out, so that a dense part stays
/// readable. Measuring takes a while for many labels: progress (told the
/// layout is done) may stop it, and then it answers false.
bool placeLabels(const PropertyInterface &source, const GraphSkeleton &skeleton, const Model &model,
                 const LayoutProgress &progress, Scene &scene) {
  const double side = std::min(scene.width, scene.height);
  scene.labelFontSize = std::max(8.0, side / 70);
  std::vector<unsigned int> order;
  std::vector<std::string> text(model.kept.size());
  for (unsigned int i = 0; i < model.kept.size(); ++i) {
    text[i] = validUtf8(source.getNodeStringValue(skeleton.nodes[model.kept[i]]));
    if (!text[i].empty())
      order.push_back(i);
  }
  // By the sizes the file gives, which clamping may have made equal.
  const auto area = [&](unsigned int i) {
    return model.sized ? model.size[i].x * model.size[i].y : scene.nodeRadius[i].x * scene.nodeRadius[i].y;
  };
  std::stable_sort(order.begin(), order.end(), [&](unsigned int a, unsigned int b) { return area(a) > area(b); });
  TextMeasure measure(scene.labelFontSize);
  PlacedBoxes placed(4 * scene.labelFontSize);
  const double pad = 1 + scene.labelFontSize / 8;
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (k % 1024 == 1023 && progress && !progress(1.0))
      return false;
    const unsigned int i = order[k];
    const cairo_text_extents_t extents = measure.extents(text[i]);
    if (extents.width <= 0 || extents.height <= 0)
      continue;
    const Point2 c = scene.nodeCentre[i];
    SceneLabel label;
    label.node = i;
    label.origin = {c.x - extents.x_bearing - extents.width / 2, c.y - extents.y_bearing - extents.height / 2};
    label.box[0] = c.x - extents.width / 2 - pad;
    label.box[1] = c.y - extents.height / 2 - pad;
    label.box[2] = c.x + extents.width / 2 + pad;
    label.box[3] = c.y + extents.height / 2 + pad;
    if (!placed.take(label.box))
      continue;
    label.text = std::move(text[i]);
    scene.labels.push_back(std::move(label));
  }
  return true;
}

/// The legend's column: as wide as its longest text (at most two fifths of
/// the picture); the drawing gets the rest.
double legendWidth(Scene &scene) {
  if (scene.legend.kind == Legend::NONE)
    return 0;
  const double font = std::max(8.0, std::min(scene.width, scene.height) / 60.0);
  TextMeasure measure(font);
  double widest = measure.extents(scene.legend.title).x_advance;
  if (scene.legend.kind == Legend::CATEGORIES) {
    for (const std::string &text : scene.legend.texts)
      widest = std::max(widest, 1.8 * font + measure.extents(text).x_advance);
  } else {
    char number[64];
    std::snprintf(number, sizeof number, "%.4g", scene.legend.high);
    double labels = measure.extents(number).x_advance;
    std::snprintf(number, sizeof number, "%.4g", scene.legend.low);
    labels = std::max(labels, measure.extents(number).x_advance);
    widest = std::max(widest, 2.0 * font + labels);
  }
  return std::min(0.4 * scene.width, widest + 2 * font);
}

} // namespace

SceneBuilt buildScene(const Graph &graph, const RenderOptions &options, Scene &scene, std::string &failure) {
  scene = Scene();
  scene.width = options.width;
  scene.height = options.height;
  const GraphSkeleton skeleton = skeletonOf(graph);
  const PropertyInterface *labels = nullptr;
  if (!labelSource(graph, options, skeleton, labels, failure))
    return SceneBuilt::FAILED;
  if (!options.colourProperty.empty() && graph.findProperty(options.colourProperty) == nullptr) {
    failure = "no property \"" + validUtf8(options.colourProperty) +
              "\" to colour by (the graph's properties are listed by vmrb info)";
    return SceneBuilt::FAILED;
  }
  std::vector<Point2> positions;
  const bool ownLayout = hasLayout(graph);
  if (!positionsOf(graph, skeleton, options, positions, scene))
    return SceneBuilt::STOPPED;
  const Model model = modelOf(graph, skeleton, positions, ownLayout, scene);
  positions = std::vector<Point2>();
  for (const unsigned int i : model.kept)
    scene.nodeIds.push_back(skeleton.nodes[i].id);
  if (options.colourProperty.empty())
    viewColours(graph, skeleton, model, scene);
  else if (!colourBy(graph, options.colourProperty, skeleton, model, scene, failure))
    return SceneBuilt::FAILED;
  const double legend = legendWidth(scene);
  scene.legend.left = scene.width - legend;
  place(model, Frame{scene.width - legend, static_cast<double>(scene.height)}, scene);
  edgeColours(graph, skeleton, model, scene);
  const bool labelled = options.labelsSaid ? options.labels : skeleton.nodes.size() <= LABELLED_BY_DEFAULT;
  if (labelled && labels != nullptr && !placeLabels(*labels, skeleton, model, options.layout.progress, scene))
    return SceneBuilt::STOPPED;
  scene.edgesRasterised = scene.edgeColour.size() > STROKED_EDGES_AT_MOST;
  return SceneBuilt::BUILT;
}

} // namespace vmr
