#ifndef VEMRA_RENDER_RENDERER_H
#define VEMRA_RENDER_RENDERER_H

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <vemra/Color.h>
#include "Layout.h"

namespace vmr {

class Graph;

/// How a picture is drawn.
struct RenderOptions {
  unsigned int width = 800;
  unsigned int height = 800;
  /// Labels drawn when asked for; left to the graph's size when not said.
  bool labels = false;
  bool labelsSaid = false;
  /// The node property whose values are the labels. Empty: the first of
  /// viewLabel, label, name and the GraphML document's ids (graphml::id)
  /// that gives some node a label.
  std::string labelProperty;
  /// The node property whose values colour the nodes, in place of
  /// viewColor: reals (double) on a perceptual colour map with a colour bar,
  /// any other type by value from a palette of ten, with a legend. Empty:
  /// viewColor.
  std::string colourProperty;
  /// For a graph without positions: how its layout is computed (seed,
  /// threads, and the progress that may stop it).
  LayoutOptions layout;
};

/// Graphs up to this many nodes show their labels unless told otherwise.
const unsigned int LABELLED_BY_DEFAULT = 200;
/// Graphs of more edges than this have them rasterised in a PNG.
const unsigned int STROKED_EDGES_AT_MOST = 20000;
/// No node is drawn wider than this share of the picture's smaller side,
/// however far the picture zooms in.
const double NODE_SHARE_AT_MOST = 0.125;

/// The colours a categorical --color-by gives its categories, most frequent
/// first (Tableau 10); with more than ten, the last colour is "other".
extern const Color CATEGORY_PALETTE[10];
/// The perceptual colour map of a real --color-by, lowest to highest
/// (viridis), linear between these stops.
extern const Color COLOUR_MAP[10];
/// What a real value that is no number (NaN) is drawn in.
extern const Color NO_VALUE_COLOUR;
/// The colour map at t, 0 (lowest) to 1 (highest).
Color colourMapAt(double t);

/// A label as drawn: its text (valid UTF-8) starts at `origin` (the text's
/// base line) and fills `box` (left, top, right, bottom) in pixels.
struct SceneLabel {
  unsigned int node = 0;  // the index of its node in the scene
  std::string text;
  Point2 origin;
  double box[4] = {0, 0, 0, 0};
};

/// What --color-by adds beside the drawing.
struct Legend {
  enum Kind { NONE, CATEGORIES, COLOUR_BAR } kind = NONE;
  std::string title;
  /// The categories' colours and texts, in the legend's order.
  std::vector<Color> colours;
  std::vector<std::string> texts;
  /// The colour bar's ends.
  double low = 0, high = 0;
  /// Where it goes: the column at the picture's right edge from this x on.
  double left = 0;
};

/// A graph as it will be drawn, in pixels of the picture (y downwards).
/// Edges are drawn first, in edge order, then the nodes in node order, then
/// the labels and the legend.
struct Scene {
  unsigned int width = 0;
  unsigned int height = 0;
  Color background{255, 255, 255, 255};

  std::vector<unsigned int> nodeIds;
  std::vector<Point2> nodeCentre;
  /// Half the width and height of each node's ellipse.
  std::vector<Point2> nodeRadius;
  std::vector<Color> nodeFill;

  std::vector<SceneLabel> labels;
  double labelFontSize = 0;

  /// Edge i runs through edgePoints[edgeStart[i] .. edgeStart[i+1]).
  std::vector<unsigned int> edgeStart;
  std::vector<Point2> edgePoints;
  std::vector<Color> edgeColour;
  std::vector<float> edgeWidth;

  Legend legend;

  /// Whether a PNG gets its edges drawn by the tool's own line rasteriser,
  /// one pixel wide, rather than stroked by Cairo: Cairo's stroker costs
  /// each stroke the area its path spans, minutes for a million edges.
  bool edgesRasterised = false;

  /// Whether the positions were computed, the graph having none, and how long it took.
  bool layoutComputed = false;
  double layoutSeconds = 0;

  /// What the picture leaves out, and why (nodes without a finite
  /// position, ...), one line each, for the user.
  std::vector<std::string> notes;
};

enum class SceneBuilt { BUILT, STOPPED, FAILED };

/// The scene of graph (a graph of any hierarchy; its view properties are
/// found in it or its ancestors) fitted into the picture with a margin, its
/// aspect kept. A graph without positions is laid out first (see
/// computeLayout). Nodes whose position or size is not finite are left
/// out, with their edges, and so are edges with a bend that is not; labels
/// that are not valid UTF-8 have each bad byte replaced by U+FFFD. FAILED,
/// with failure, for a --label or --color-by property the graph lacks;
/// STOPPED when the layout's progress stopped it.
SceneBuilt buildScene(const Graph &graph, const RenderOptions &options, Scene &scene, std::string &failure);

enum class PictureFormat { PNG, SVG };

/// The largest side of a picture, in pixels.
const unsigned int MAX_PICTURE_SIDE = 16384;

/// What a drawing is doing: drawing the scene, then writing the picture
/// (for a PNG; an SVG is written as it is drawn).
enum class DrawingStage { DRAWING, WRITING };
/// Told between parts of a drawing what it is doing, every few thousand
/// elements or bytes; answering false stops it.
typedef std::function<bool(DrawingStage)> DrawingProgress;

/// Draws the scene with Cairo and writes the picture to out; an SVG is
/// sized in pixels. False, with failure set, when Cairo fails, the stream
/// goes bad or progress (when given) stopped it ("interrupted").
bool drawScene(const Scene &scene, PictureFormat format, std::ostream &out, std::string &failure,
               const DrawingProgress &progress = DrawingProgress());

/// The whole picture of graph in one call, for hosts such as the Python
/// module: buildScene, then drawScene to out. notes gets the scene's notes.
/// False, with failure, when either fails or was stopped.
bool drawGraph(const Graph &graph, const RenderOptions &options, PictureFormat format, std::ostream &out,
               std::vector<std::string> &notes, std::string &failure,
               const DrawingProgress &progress = DrawingProgress());

/// The text with every byte that is not part of a valid UTF-8 sequence
/// replaced by U+FFFD.
std::string validUtf8(const std::string &text);

} // namespace vmr

#endif
