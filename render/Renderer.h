#ifndef VEMRA_RENDER_RENDERER_H
#define VEMRA_RENDER_RENDERER_H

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
};

/// Graphs up to this many nodes show their labels unless told otherwise.
const unsigned int LABELLED_BY_DEFAULT = 200;
/// Graphs of more edges than this have them rasterised in a PNG.
const unsigned int STROKED_EDGES_AT_MOST = 20000;

/// A graph as it will be drawn, in pixels of the picture (y downwards).
/// Edges are drawn first, in edge order, then the nodes in node order, then
/// the labels.
struct Scene {
  unsigned int width = 0;
  unsigned int height = 0;
  Color background{255, 255, 255, 255};

  std::vector<unsigned int> nodeIds;
  std::vector<Point2> nodeCentre;
  /// Half the width and height of each node's ellipse.
  std::vector<Point2> nodeRadius;
  std::vector<Color> nodeFill;
  std::vector<std::string> nodeLabel;
  bool labels = false;

  /// Edge i runs through edgePoints[edgeStart[i] .. edgeStart[i+1]).
  std::vector<unsigned int> edgeStart;
  std::vector<Point2> edgePoints;
  std::vector<Color> edgeColour;
  std::vector<float> edgeWidth;

  /// Whether a PNG gets its edges drawn by the tool's own line rasteriser,
  /// one pixel wide, rather than stroked by Cairo: Cairo's stroker costs
  /// each stroke the area its path spans, minutes for a million edges.
  bool edgesRasterised = false;

  /// Whether the positions were computed, the graph having none, and how long it took.
  bool layoutComputed = false;
  double layoutSeconds = 0;
};

/// The scene of graph (a graph of any hierarchy; its view properties are
/// found in it or its ancestors) fitted into the picture with a margin, its
/// aspect kept.
Scene buildScene(const Graph &graph, const RenderOptions &options);

enum class PictureFormat { PNG, SVG };

/// Draws the scene with Cairo and writes the picture to out. False, with
/// failure set, when Cairo fails or the stream goes bad.
bool drawScene(const Scene &scene, PictureFormat format, std::ostream &out, std::string &failure);

} // namespace vmr

#endif
