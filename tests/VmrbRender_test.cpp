// vmrb render end to end through the built tool, with the pictures decoded
// and compared with the scene the renderer builds for the same graph; and
// the force-directed layout on its own.

#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cairo.h>
#include <expat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vemra/Graph.h>
#include <vemra/LayoutProperty.h>
#include "Layout.h"
#include <vemra/PluginFolder.h>
#include <vemra/PluginRunner.h>
#include "Renderer.h"
#include "VmrbBuilder.h"

extern char **environ;

using namespace vmrbtest;

namespace {

using vmr::Point2;

struct ToolRun {
  int status = -1;
  std::string err;
};

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

/// Runs a program with the arguments, standard error kept in a file.
ToolRun runProgram(const std::vector<std::string> &args) {
  ToolRun run;
  const TempFile errors(".err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.path().c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char *> argv;
  for (const std::string &arg : args)
    argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.err = readFile(errors.path());
  return run;
}

ToolRun render(std::vector<std::string> args) {
  args.insert(args.begin(), {VMRB_TOOL, "render", "--plugin-dir", VMRB_PLUGIN_DIR});
  return runProgram(args);
}

std::string sample(const std::string &name) { return std::string(VMRB_EXAMPLES_DIR) + "/" + name; }

/// The graphs of the files the tests import in process, kept with the
/// plug-ins that made them.
class Imports {
public:
  Imports() { loaded = plugins.load(VMRB_PLUGIN_DIR); }
  const vmr::Graph *graph(const std::string &path) {
    if (!loaded)
      return nullptr;
    vmr::RunResult result = vmr::importFile(path, vmr::RunOptions());
    if (!result.graph)
      return nullptr;
    graphs.push_back(std::move(result.graph));
    return graphs.back().get();
  }

private:
  vmr::PluginFolder plugins;
  bool loaded = false;
  std::vector<std::unique_ptr<vmr::Graph>> graphs;
};

Imports &imports() {
  static Imports *all = new Imports;  // lives as long as the process, as the plug-ins must
  return *all;
}

/// A decoded PNG, straight (not premultiplied) colours.
class Picture {
public:
  explicit Picture(const std::string &path)
      : surface(cairo_image_surface_create_from_png(path.c_str()), cairo_surface_destroy) {}
  bool valid() const { return cairo_surface_status(surface.get()) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface.get()); }
  int height() const { return cairo_image_surface_get_height(surface.get()); }
  vmr::Color at(int x, int y) const {
    const unsigned char *row = cairo_image_surface_get_data(surface.get()) +
                               y * cairo_image_surface_get_stride(surface.get());
    std::uint32_t pixel;
    std::memcpy(&pixel, row + 4 * x, 4);
    const unsigned a = pixel >> 24;
    const auto straight = [a](unsigned v) { return static_cast<unsigned char>(a == 0 ? 0 : (v * 255 + a / 2) / a); };
    return vmr::Color(straight((pixel >> 16) & 255), straight((pixel >> 8) & 255), straight(pixel & 255),
                      static_cast<unsigned char>(a));
  }

private:
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t *)> surface;
};

bool near(const vmr::Color &a, const vmr::Color &b, int tolerance) {
  return std::abs(a.getR() - b.getR()) <= tolerance && std::abs(a.getG() - b.getG()) <= tolerance &&
         std::abs(a.getB() - b.getB()) <= tolerance && std::abs(a.getA() - b.getA()) <= tolerance;
}

std::string text(const vmr::Color &c) {
  return "(" + std::to_string(c.getR()) + "," + std::to_string(c.getG()) + "," + std::to_string(c.getB()) +
         "," + std::to_string(c.getA()) + ")";
}

bool covers(const vmr::Scene &scene, std::size_t j, const Point2 &p) {
  const double dx = (p.x - scene.nodeCentre[j].x) / scene.nodeRadius[j].x;
  const double dy = (p.y - scene.nodeCentre[j].y) / scene.nodeRadius[j].y;
  return dx * dx + dy * dy < 0.8;
}

/// The colour expected at node i's centre: its own, unless a node drawn
/// after it covers the spot.
vmr::Color expectedAtCentre(const vmr::Scene &scene, std::size_t i) {
  vmr::Color colour = scene.nodeFill[i];
  for (std::size_t j = i + 1; j < scene.nodeCentre.size(); ++j)
    if (covers(scene, j, scene.nodeCentre[i]))
      colour = scene.nodeFill[j];
  return colour;
}

/// Whether a node that another covers only partly, or one whose centre
/// falls on another's rim, makes its centre pixel ambiguous.
bool ambiguousCentre(const vmr::Scene &scene, std::size_t i) {
  const Point2 c = scene.nodeCentre[i];
  for (std::size_t j = i + 1; j < scene.nodeCentre.size(); ++j) {
    const double dx = (c.x - scene.nodeCentre[j].x) / scene.nodeRadius[j].x;
    const double dy = (c.y - scene.nodeCentre[j].y) / scene.nodeRadius[j].y;
    const double r2 = dx * dx + dy * dy;
    if (r2 > 0.8 && r2 < 1.3)
      return true;
  }
  return false;
}

struct SampleCase {
  const char *file;
  const char *graph;
  unsigned int width, height;
};

const SampleCase SAMPLE_CASES[] = {
    {"karate.vmrb", "0", 800, 800},
    {"karate.vmrb", "0", 900, 500},  // wider than the graph: centred, aspect kept
    {"karate.vmrb", "2", 400, 700},  // one subgraph
    {"lesmis.vmrb", "0", 800, 800},
    {"lesmis.vmrb", "6", 640, 480},
};

std::string caseName(const SampleCase &c) {
  return std::string(c.file) + " graph " + c.graph + " at " + std::to_string(c.width) + "x" +
         std::to_string(c.height);
}

vmr::Scene expectedScene(const SampleCase &c, const vmr::Graph *root) {
  vmr::RenderOptions options;
  options.width = c.width;
  options.height = c.height;
  options.labelsSaid = true;
  const unsigned int id = static_cast<unsigned int>(std::atoi(c.graph));
  const vmr::Graph *graph = id == 0 ? root : root->descendantGraph(id);
  return vmr::buildScene(*graph, options);
}

std::string sizeArgument(const SampleCase &c) {
  return std::to_string(c.width) + "x" + std::to_string(c.height);
}

TEST(VmrbRender, EveryNodeOfTheSamplesIsDrawnInItsColourOnTheBackground) {
  for (const SampleCase &c : SAMPLE_CASES) {
    SCOPED_TRACE(caseName(c));
    const vmr::Graph *root = imports().graph(sample(c.file));
    ASSERT_NE(root, nullptr);
    const vmr::Scene scene = expectedScene(c, root);
    ASSERT_FALSE(scene.layoutComputed);
    const TempFile png(".png");
    const ToolRun run = render({sample(c.file), "-o", png.path(), "--graph", c.graph, "--size",
                                sizeArgument(c), "--no-labels"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const Picture picture(png.path());
    ASSERT_TRUE(picture.valid());
    ASSERT_EQ(picture.width(), static_cast<int>(c.width));
    ASSERT_EQ(picture.height(), static_cast<int>(c.height));
    unsigned int checked = 0;
    for (std::size_t i = 0; i < scene.nodeCentre.size(); ++i) {
      if (ambiguousCentre(scene, i))
        continue;
      const int x = static_cast<int>(scene.nodeCentre[i].x), y = static_cast<int>(scene.nodeCentre[i].y);
      ASSERT_TRUE(x >= 0 && y >= 0 && x < picture.width() && y < picture.height()) << "node " << scene.nodeIds[i];
      const vmr::Color want = expectedAtCentre(scene, i);
      EXPECT_TRUE(near(picture.at(x, y), want, 2))
          << "node " << scene.nodeIds[i] << " at " << x << "," << y << ": " << text(picture.at(x, y))
          << " instead of " << text(want);
      ++checked;
    }
    EXPECT_GT(checked, scene.nodeCentre.size() / 2);
    // The corners lie in the margin, where nothing is drawn.
    for (const auto &corner : {std::make_pair(2, 2), std::make_pair(picture.width() - 3, 2),
                               std::make_pair(2, picture.height() - 3),
                               std::make_pair(picture.width() - 3, picture.height() - 3)})
      EXPECT_TRUE(near(picture.at(corner.first, corner.second), scene.background, 0))
          << corner.first << "," << corner.second << ": " << text(picture.at(corner.first, corner.second));
  }
}

/// The box of the pixels that are not the background.
struct Drawn {
  int left, top, right, bottom;
};

Drawn drawnBox(const Picture &picture, const vmr::Color &background) {
  Drawn box{picture.width(), picture.height(), -1, -1};
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (!near(picture.at(x, y), background, 0)) {
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
      }
  return box;
}

TEST(VmrbRender, TheDrawingFillsThePictureWithinAMarginAndIsCentred) {
  for (const SampleCase &c : SAMPLE_CASES) {
    SCOPED_TRACE(caseName(c));
    const TempFile png(".png");
    const ToolRun run = render({sample(c.file), "-o", png.path(), "--graph", c.graph, "--size",
                                sizeArgument(c), "--no-labels"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Picture picture(png.path());
    ASSERT_TRUE(picture.valid());
    const Drawn box = drawnBox(picture, vmr::Color(255, 255, 255, 255));
    const int marginX = std::min(box.left, picture.width() - 1 - box.right);
    const int marginY = std::min(box.top, picture.height() - 1 - box.bottom);
    EXPECT_GE(std::min(marginX, marginY), 8);
    // One side is filled up to the margin, the other centred.
    const int tight = std::min(marginX, marginY);
    EXPECT_LE(tight, static_cast<int>(0.06 * std::min(c.width, c.height)) + 2);
    EXPECT_LE(std::abs(box.left - (picture.width() - 1 - box.right)), 2);
    EXPECT_LE(std::abs(box.top - (picture.height() - 1 - box.bottom)), 2);
  }
}

TEST(VmrbRender, TheSceneKeepsTheAspectOfTheLayout) {
  const vmr::Graph *root = imports().graph(sample("karate.vmrb"));
  ASSERT_NE(root, nullptr);
  const auto *layout = dynamic_cast<const vmr::LayoutProperty *>(root->findProperty("viewLayout"));
  ASSERT_NE(layout, nullptr);
  for (const SampleCase &c : SAMPLE_CASES) {
    if (std::string(c.graph) != "0" || std::string(c.file) != "karate.vmrb")
      continue;
    SCOPED_TRACE(caseName(c));
    const vmr::Scene scene = expectedScene(c, root);
    // Pixels per unit along x and along y (downwards in the picture), from
    // the nodes farthest apart on each axis.
    std::size_t left = 0, right = 0, low = 0, high = 0;
    for (std::size_t i = 0; i < scene.nodeIds.size(); ++i) {
      const vmr::Coord at = layout->getNodeValue(vmr::node(scene.nodeIds[i]));
      const auto coordOf = [&](std::size_t k) { return layout->getNodeValue(vmr::node(scene.nodeIds[k])); };
      if (at[0] < coordOf(left)[0]) left = i;
      if (at[0] > coordOf(right)[0]) right = i;
      if (at[1] < coordOf(low)[1]) low = i;
      if (at[1] > coordOf(high)[1]) high = i;
    }
    const auto modelOf = [&](std::size_t k) { return layout->getNodeValue(vmr::node(scene.nodeIds[k])); };
    const double scaleX = (scene.nodeCentre[right].x - scene.nodeCentre[left].x) / (modelOf(right)[0] - modelOf(left)[0]);
    const double scaleY = (scene.nodeCentre[low].y - scene.nodeCentre[high].y) / (modelOf(high)[1] - modelOf(low)[1]);
    EXPECT_GT(scaleX, 0);
    EXPECT_NEAR(scaleY / scaleX, 1.0, 1e-4);
  }
}

/// Whether the document parses as XML with an <svg> root.
bool isSvgDocument(const std::string &document, std::string &why) {
  XML_Parser parser = XML_ParserCreate(nullptr);
  std::string root;
  XML_SetUserData(parser, &root);
  XML_SetStartElementHandler(parser, [](void *data, const XML_Char *name, const XML_Char **) {
    std::string &first = *static_cast<std::string *>(data);
    if (first.empty())
      first = name;
  });
  const bool parsed = XML_Parse(parser, document.data(), static_cast<int>(document.size()), 1) == XML_STATUS_OK;
  if (!parsed)
    why = std::string("line ") + std::to_string(XML_GetCurrentLineNumber(parser)) + ": " +
          XML_ErrorString(XML_GetErrorCode(parser));
  XML_ParserFree(parser);
  if (parsed && root != "svg")
    why = "the root element is <" + root + ">";
  return parsed && root == "svg";
}

bool rsvgConvertPresent() { return runProgram({"sh", "-c", "command -v rsvg-convert >/dev/null"}).status == 0; }

TEST(VmrbRender, TheSvgIsXmlAndRasterisesToThePng) {
  const bool rasterise = rsvgConvertPresent();
  for (const SampleCase &c : SAMPLE_CASES) {
    for (const char *labels : {"--labels", "--no-labels"}) {
      SCOPED_TRACE(caseName(c) + " " + labels);
      const TempFile svg(".svg"), png(".png"), raster(".png");
      const std::vector<std::string> common = {"--graph", c.graph, "--size", sizeArgument(c), labels};
      std::vector<std::string> svgArgs = {sample(c.file), "-o", svg.path()}, pngArgs = {sample(c.file), "-o", png.path()};
      svgArgs.insert(svgArgs.end(), common.begin(), common.end());
      pngArgs.insert(pngArgs.end(), common.begin(), common.end());
      const ToolRun svgRun = render(svgArgs), pngRun = render(pngArgs);
      ASSERT_EQ(svgRun.status, 0) << svgRun.err;
      ASSERT_EQ(pngRun.status, 0) << pngRun.err;
      std::string why;
      EXPECT_TRUE(isSvgDocument(readFile(svg.path()), why)) << why;
      if (!rasterise)
        continue;
      const ToolRun converted = runProgram({"rsvg-convert", "-w", std::to_string(c.width), "-h",
                                            std::to_string(c.height), "-o", raster.path(), svg.path()});
      ASSERT_EQ(converted.status, 0) << converted.err;
      const Picture ours(png.path()), theirs(raster.path());
      ASSERT_TRUE(ours.valid());
      ASSERT_TRUE(theirs.valid());
      ASSERT_EQ(theirs.width(), ours.width());
      ASSERT_EQ(theirs.height(), ours.height());
      // The shapes come out the same; glyphs are hinted differently, so
      // label pixels may differ.
      unsigned long differing = 0;
      for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x)
          if (!near(ours.at(x, y), theirs.at(x, y), 40))
            ++differing;
      const unsigned long pixels = static_cast<unsigned long>(ours.width()) * ours.height();
      EXPECT_LE(differing, std::string(labels) == "--labels" ? pixels / 25 : pixels / 1000)
          << differing << " pixels differ";
    }
  }
  if (!rasterise)
    GTEST_SKIP() << "rsvg-convert is not installed: the SVG was only parsed";
}

TEST(VmrbRender, LabelsAreDrawnForSmallGraphsUnlessTurnedOff) {
  const TempFile byDefault(".png"), off(".png"), on(".png");
  ASSERT_EQ(render({sample("karate.vmrb"), "-o", byDefault.path()}).status, 0);
  ASSERT_EQ(render({sample("karate.vmrb"), "-o", off.path(), "--no-labels"}).status, 0);
  ASSERT_EQ(render({sample("karate.vmrb"), "-o", on.path(), "--labels"}).status, 0);
  EXPECT_EQ(readFile(byDefault.path()), readFile(on.path()));
  EXPECT_NE(readFile(byDefault.path()), readFile(off.path()));
}

/// The karate club's ties without any view property.
std::string karateWithoutViewProperties() {
  const vmr::Graph *root = imports().graph(sample("karate.vmrb"));
  std::vector<IdPair> ends;
  if (root != nullptr) {
    std::unique_ptr<vmr::Iterator<vmr::edge>> edges(root->edgeIterator());
    while (edges->hasNext()) {
      const vmr::edge e = edges->next();
      ends.emplace_back(root->source(e).id, root->target(e).id);
    }
  }
  return VmrbBuilder()
      .header(34, static_cast<std::uint32_t>(ends.size()))
      .edges(ends)
      .subGraphCount(0)
      .propertyCount(0)
      .attributes(0, "")
      .data();
}

TEST(VmrbRender, AGraphWithoutLayoutIsLaidOutWithEveryNodeOnItsOwnPixel) {
  const TempFile bare(".vmrb"), png(".png"), svg(".svg");
  ASSERT_TRUE(writeFile(bare.path(), karateWithoutViewProperties()));
  const ToolRun pngRun = render({bare.path(), "-o", png.path()});
  ASSERT_EQ(pngRun.status, 0) << pngRun.err;
  const ToolRun svgRun = render({bare.path(), "-o", svg.path()});
  ASSERT_EQ(svgRun.status, 0) << svgRun.err;
  std::string why;
  EXPECT_TRUE(isSvgDocument(readFile(svg.path()), why)) << why;

  const vmr::Graph *graph = imports().graph(bare.path());
  ASSERT_NE(graph, nullptr);
  vmr::RenderOptions options;
  options.labelsSaid = true;
  const vmr::Scene scene = vmr::buildScene(*graph, options);
  EXPECT_TRUE(scene.layoutComputed);
  ASSERT_EQ(scene.nodeCentre.size(), 34u);
  std::set<std::pair<int, int>> pixels;
  for (const Point2 &c : scene.nodeCentre)
    pixels.insert({static_cast<int>(c.x), static_cast<int>(c.y)});
  EXPECT_EQ(pixels.size(), 34u);
  const Picture picture(png.path());
  ASSERT_TRUE(picture.valid());
  for (std::size_t i = 0; i < scene.nodeCentre.size(); ++i)
    EXPECT_TRUE(near(picture.at(static_cast<int>(scene.nodeCentre[i].x), static_cast<int>(scene.nodeCentre[i].y)),
                     scene.nodeFill[i], 2))
        << "node " << i;
}

TEST(VmrbRender, FailuresSayWhyAndLeaveTheOutputAsItWas) {
  struct Case {
    const char *name;
    std::vector<std::string> args;  // OUT stands for the output path
    const char *suffix;
    int status;
    const char *message;
  };
  const Case cases[] = {
      {"an output that is no picture", {sample("karate.vmrb"), "-o", "OUT"}, ".txt", 1, "must end in .png or .svg"},
      {"a graph id the file lacks", {sample("karate.vmrb"), "-o", "OUT", "--graph", "9"}, ".png", 1, "no graph of id 9"},
      {"an input that does not exist", {"/nonexistent/g.vmrb", "-o", "OUT"}, ".png", 1, "/nonexistent/g.vmrb"},
      {"a size of no pixels", {sample("karate.vmrb"), "-o", "OUT", "--size", "0x10"}, ".png", 2, "'0x10' is no size"},
      {"a size beyond the largest", {sample("karate.vmrb"), "-o", "OUT", "--size", "20000x10"}, ".png", 2, "no size"},
      {"a size without a height", {sample("karate.vmrb"), "-o", "OUT", "--size", "640"}, ".png", 2, "no size"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const TempFile out(c.suffix);
    ASSERT_TRUE(writeFile(out.path(), "before"));
    std::vector<std::string> args = c.args;
    for (std::string &arg : args)
      if (arg == "OUT")
        arg = out.path();
    const ToolRun run = render(args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(readFile(out.path()), "before");
  }
}

TEST(VmrbRender, RasterisedEdgesLandOnTheirLineAndNowhereElse) {
  // A scene by hand: one horizontal, one vertical and one diagonal edge, no nodes.
  vmr::Scene scene;
  scene.width = 100;
  scene.height = 80;
  scene.edgesRasterised = true;
  scene.edgeStart = {0, 2, 4, 6};
  scene.edgePoints = {{10, 20.5}, {90, 20.5}, {50.5, 30}, {50.5, 70}, {10, 30}, {40, 60}};
  const vmr::Color red(200, 0, 0, 255);
  scene.edgeColour = {red, red, red};
  scene.edgeWidth = {1, 1, 1};
  std::ostringstream png;
  std::string why;
  ASSERT_TRUE(vmr::drawScene(scene, vmr::PictureFormat::PNG, png, why)) << why;
  const TempFile file(".png");
  ASSERT_TRUE(writeFile(file.path(), png.str()));
  const Picture picture(file.path());
  ASSERT_TRUE(picture.valid());
  struct Spot {
    int x, y;
    bool onEdge;
  };
  const Spot spots[] = {{11, 20, true},  {60, 20, true},  {89, 20, true},  {50, 31, true},
                        {50, 69, true},  {25, 45, true},  {60, 19, false}, {60, 21, false},
                        {5, 20, false},  {95, 20, false}, {49, 50, false}, {51, 50, false},
                        {50, 25, false}, {50, 75, false}, {30, 45, false}, {45, 65, false}};
  for (const Spot &spot : spots) {
    const vmr::Color seen = picture.at(spot.x, spot.y);
    if (spot.onEdge)
      EXPECT_TRUE(near(seen, red, 60)) << spot.x << "," << spot.y << ": " << text(seen);
    else
      EXPECT_TRUE(near(seen, scene.background, 0)) << spot.x << "," << spot.y << ": " << text(seen);
  }
}

// --- the layout on its own ---------------------------------------------

double distance(const Point2 &a, const Point2 &b) { return std::hypot(a.x - b.x, a.y - b.y); }

std::vector<std::pair<unsigned int, unsigned int>> grid(unsigned int side) {
  std::vector<std::pair<unsigned int, unsigned int>> edges;
  for (unsigned int r = 0; r < side; ++r)
    for (unsigned int c = 0; c < side; ++c) {
      if (c + 1 < side)
        edges.emplace_back(r * side + c, r * side + c + 1);
      if (r + 1 < side)
        edges.emplace_back(r * side + c, (r + 1) * side + c);
    }
  return edges;
}

TEST(ForceDirectedLayout, NeighboursEndUpCloserThanOtherPairsAndNoTwoNodesMeet) {
  struct Case {
    const char *name;
    unsigned int nodes;
    std::vector<std::pair<unsigned int, unsigned int>> edges;
  };
  std::vector<std::pair<unsigned int, unsigned int>> ring, twoCliques;
  for (unsigned int i = 0; i < 40; ++i)
    ring.emplace_back(i, (i + 1) % 40);
  for (unsigned int a = 0; a < 10; ++a)
    for (unsigned int b = a + 1; b < 10; ++b) {
      twoCliques.emplace_back(a, b);
      twoCliques.emplace_back(10 + a, 10 + b);
    }
  const Case cases[] = {
      {"a ring", 40, ring},
      {"a grid, laid out through coarser levels", 900, grid(30)},
      {"two cliques no edge joins", 20, twoCliques},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Point2> at = vmr::forceDirectedLayout(c.nodes, c.edges);
    ASSERT_EQ(at.size(), c.nodes);
    double edgeLength = 0;
    for (const auto &e : c.edges)
      edgeLength += distance(at[e.first], at[e.second]);
    edgeLength /= c.edges.size();
    double pairDistance = 0, closest = HUGE_VAL;
    for (unsigned int i = 0; i < c.nodes; ++i) {
      ASSERT_TRUE(std::isfinite(at[i].x) && std::isfinite(at[i].y)) << "node " << i;
      for (unsigned int j = i + 1; j < c.nodes; ++j) {
        pairDistance += distance(at[i], at[j]);
        closest = std::min(closest, distance(at[i], at[j]));
      }
    }
    pairDistance /= c.nodes * (c.nodes - 1) / 2.0;
    EXPECT_LT(edgeLength * 2, pairDistance);
    EXPECT_GT(closest, 0.05 * edgeLength);
  }
}

TEST(ForceDirectedLayout, TheGridUnfoldsItsCornersFarthestApart) {
  const unsigned int side = 30;
  const std::vector<Point2> at = vmr::forceDirectedLayout(side * side, grid(side));
  // Opposite corners lie farther apart than a corner and the middle.
  const double diagonal = distance(at[0], at[side * side - 1]);
  const double toMiddle = distance(at[0], at[(side / 2) * side + side / 2]);
  EXPECT_GT(diagonal, 1.5 * toMiddle);
}

TEST(ForceDirectedLayout, TheSameGraphGetsTheSamePositions) {
  const auto edges = grid(70);  // large enough to be worked on by several threads
  const std::vector<Point2> first = vmr::forceDirectedLayout(70 * 70, edges);
  const std::vector<Point2> second = vmr::forceDirectedLayout(70 * 70, edges);
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    ASSERT_EQ(first[i].x, second[i].x) << i;
    ASSERT_EQ(first[i].y, second[i].y) << i;
  }
}

TEST(ForceDirectedLayout, DegenerateGraphsGiveFinitePositions) {
  struct Case {
    const char *name;
    unsigned int nodes;
    std::vector<std::pair<unsigned int, unsigned int>> edges;
  };
  const Case cases[] = {
      {"no node", 0, {}},
      {"one node", 1, {}},
      {"one node with a loop", 1, {{0, 0}}},
      {"nodes without edges", 30, {}},
      {"an edge naming a node beyond the count", 3, {{0, 1}, {1, 7}, {9, 9}}},
      {"many parallel edges", 2, std::vector<std::pair<unsigned int, unsigned int>>(1000, {0, 1})},
      {"a star", 500, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<unsigned int, unsigned int>> edges = c.edges;
    if (std::string(c.name) == "a star")
      for (unsigned int i = 1; i < c.nodes; ++i)
        edges.emplace_back(0, i);
    const std::vector<Point2> at = vmr::forceDirectedLayout(c.nodes, edges);
    ASSERT_EQ(at.size(), c.nodes);
    for (const Point2 &p : at)
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    for (unsigned int i = 1; i < c.nodes; ++i)
      EXPECT_GT(distance(at[0], at[i]), 0) << "node " << i;
  }
}

} // namespace
