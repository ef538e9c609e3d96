// vmrb render and vmrb layout end to end through the built tool, with the
// pictures decoded and compared with what the input file says: its colours,
// its sizes, the geometry of a scene made by hand.

#include <pty.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cairo.h>
#include <expat.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <thread>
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
#include <vemra/ColorProperty.h>
#include <vemra/LayoutProperty.h>
#include <vemra/SizeProperty.h>
#include "GraphLayout.h"
#include <vemra/PluginFolder.h>
#include <vemra/PluginRunner.h>
#include "Renderer.h"
#include "VmrbBuilder.h"

// POSIX leaves this declaration to the program. Passing it to posix_spawn gives the child the
// environment of the test.
extern char **environ;

using namespace vmrbtest;

namespace {

using vmr::Point2;

// The status is the exit code, 128 plus the signal number if a signal ended the program, or -1 if
// it could not be started.
struct ToolRun {
  int status = -1;
  std::string err;
};

// A file that cannot be opened reads as an empty string, just like an empty file, so callers check
// the tool's exit status as well.
std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

/// Runs a program with the arguments, standard error kept in a file.
ToolRun runProgram(const std::vector<std::string> &args) {
  ToolRun run;
  // A file, not a pipe: the parent does nothing but wait, and a child that filled a pipe nobody
  // reads would block for good.
  const TempFile errors(".err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.path().c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // With an empty standard input the child cannot sit waiting for somebody to type.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char *> argv;
  for (const std::string &arg : args)
    argv.push_back(const_cast<char *>(arg.c_str()));
  // The argument list has to end in a null pointer. The other entries point into args, which
  // outlives the call.
  argv.push_back(nullptr);
  pid_t pid;
  // The p variant looks a name without a slash up in PATH, so "sh" works as well as a full path.
  // It returns 0 on success and an error number otherwise, and only on success is there a pid to
  // wait for.
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // Follows the shell's convention: a tool killed by signal 9 is reported as 137, which no test
    // mistakes for success.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  // Read only after waitpid(), when the child has written all it will write.
  run.err = readFile(errors.path());
  return run;
}

// Puts the tool, its command and the plug-in folder in front, so callers give only the input, the
// output and options. Returns once the tool has ended, so its output file can be read straight
// away.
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
  // Returns null if the plug-ins did not load or the import failed. A call imports the file anew,
  // even for a path seen before. The graph stays owned here, and the pointer remains valid when
  // the vector grows, because only the unique_ptrs move.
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
  // Declared before graphs, so that on destruction the graphs would go first, while the plug-ins
  // that made them are still loaded.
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
  // Cairo returns a surface in an error state, not null, when the PNG is missing or broken. Tests
  // ask this before at(), because such a surface has no pixel data.
  bool valid() const { return cairo_surface_status(surface.get()) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface.get()); }
  int height() const { return cairo_image_surface_get_height(surface.get()); }
  // Takes x and y as they come, without a range check. Cairo keeps a pixel as a 32-bit number in
  // the machine's byte order with alpha on top, so it is copied out whole and taken apart by
  // shifts.
  vmr::Color at(int x, int y) const {
    // Rows are a stride apart, which may be more than 4 bytes times the width.
    const unsigned char *row = cairo_image_surface_get_data(surface.get()) +
                               y * cairo_image_surface_get_stride(surface.get());
    std::uint32_t pixel;
    std::memcpy(&pixel, row + 4 * x, 4);
    const unsigned a = pixel >> 24;
    // Undoes the multiplication by alpha, rounding to the nearest: a stored 64 under alpha 128
    // gives (64 * 255 + 64) / 128 = 128. A fully transparent pixel has no colour to recover and
    // becomes 0.
    const auto straight = [a](unsigned v) { return static_cast<unsigned char>(a == 0 ? 0 : (v * 255 + a / 2) / a); };
    return vmr::Color(straight((pixel >> 16) & 255), straight((pixel >> 8) & 255), straight(pixel & 255),
                      static_cast<unsigned char>(a));
  }

private:
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t *)> surface;
};

// The tolerance applies to each channel by itself, alpha included; 0 asks for the identical
// colour.
bool near(const vmr::Color &a, const vmr::Color &b, int tolerance) {
  return std::abs(a.getR() - b.getR()) <= tolerance && std::abs(a.getG() - b.getG()) <= tolerance &&
         std::abs(a.getB() - b.getB()) <= tolerance && std::abs(a.getA() - b.getA()) <= tolerance;
}

std::string text(const vmr::Color &c) {
  return "(" + std::to_string(c.getR()) + "," + std::to_string(c.getG()) + "," + std::to_string(c.getB()) +
         "," + std::to_string(c.getA()) + ")";
}

// Scales the distance by the node's radii, so the rim lies at 1. The limit of 0.8 on the square
// means within about 0.89 of the radius, which keeps off the rim and its blended pixels. Nodes
// between 0.8 and 1.3 are left to ambiguousCentre().
bool covers(const vmr::Scene &scene, std::size_t j, const Point2 &p) {
  const double dx = (p.x - scene.nodeCentre[j].x) / scene.nodeRadius[j].x;
  const double dy = (p.y - scene.nodeCentre[j].y) / scene.nodeRadius[j].y;
  return dx * dx + dy * dy < 0.8;
}

/// The colour the file gives node i of the scene.
vmr::Color fileColour(const vmr::Graph &graph, const vmr::Scene &scene, std::size_t i) {
  // The graph needs a colour property named viewColor, since the result of the cast is used
  // without a check.
  const auto *colours = dynamic_cast<const vmr::ColorProperty *>(graph.findProperty("viewColor"));
  return colours->getNodeValue(vmr::node(scene.nodeIds[i]));
}

/// The colour expected at node i's centre: the file's for it, unless a node
/// drawn after it covers the spot.
vmr::Color expectedAtCentre(const vmr::Graph &graph, const vmr::Scene &scene, std::size_t i) {
  vmr::Color colour = fileColour(graph, scene, i);
  // Nodes are drawn in index order, so the last one that covers the spot wins: if nodes 4 and 7
  // both lie over node 2, the colour of 7 is expected.
  for (std::size_t j = i + 1; j < scene.nodeCentre.size(); ++j)
    if (covers(scene, j, scene.nodeCentre[i]))
      colour = fileColour(graph, scene, j);
  return colour;
}

/// Whether a node that another covers only partly, or one whose centre
/// falls on another's rim, makes its centre pixel ambiguous.
bool ambiguousCentre(const vmr::Scene &scene, std::size_t i) {
  const Point2 c = scene.nodeCentre[i];
  // Looks only at nodes drawn later, as earlier ones lie underneath. The band of 0.8 to 1.3 on the
  // squared distance runs from about 0.89 to 1.14 radii. Closer in, covers() counts the spot as
  // covered; farther out, it is clear of the node.
  for (std::size_t j = i + 1; j < scene.nodeCentre.size(); ++j) {
    const double dx = (c.x - scene.nodeCentre[j].x) / scene.nodeRadius[j].x;
    const double dy = (c.y - scene.nodeCentre[j].y) / scene.nodeRadius[j].y;
    const double r2 = dx * dx + dy * dy;
    if (r2 > 0.8 && r2 < 1.3)
      return true;
  }
  return false;
}

// The graph id is text because it goes to --graph as it stands; "0" means the whole graph of the
// file.
struct SampleCase {
  const char *file;
  const char *graph;
  unsigned int width, height;
};

// Several tests run over this table, so a new row has to suit them all: the file needs a stored
// layout and a viewColor property, and the picture a white background.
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

// Id 0 is answered with the root itself; other ids are searched among its descendants. The result
// belongs to the root and must not outlive it.
const vmr::Graph *graphOf(const SampleCase &c, const vmr::Graph *root) {
  const unsigned int id = static_cast<unsigned int>(std::atoi(c.graph));
  return id == 0 ? root : root->descendantGraph(id);
}

/// Where the scene puts the nodes: the geometry the pixels are looked up at.
vmr::Scene sceneOf(const vmr::Graph &graph, unsigned int width, unsigned int height) {
  // Builds the scene in process at the size the tool is given, so its node centres are pixel
  // positions in the tool's picture. A different size here would look up the wrong pixels.
  vmr::RenderOptions options;
  options.width = width;
  options.height = height;
  options.labelsSaid = true;
  vmr::Scene scene;
  std::string why;
  // An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value.
  // After a failure the caller still gets the scene as it was left.
  EXPECT_EQ(vmr::buildScene(graph, options, scene, why), vmr::SceneBuilt::BUILT) << why;
  return scene;
}

vmr::Scene expectedScene(const SampleCase &c, const vmr::Graph *root) {
  return sceneOf(*graphOf(c, root), c.width, c.height);
}

std::string sizeArgument(const SampleCase &c) {
  return std::to_string(c.width) + "x" + std::to_string(c.height);
}

// Compares two routes to the same picture: the tool's PNG, and the node centres and colours worked
// out in process from the same file. Labels are off because their ink could lie over a centre.
TEST(VmrbRender, EveryNodeOfTheSamplesIsDrawnInItsColourOnTheBackground) {
  for (const SampleCase &c : SAMPLE_CASES) {
    SCOPED_TRACE(caseName(c));
    const vmr::Graph *root = imports().graph(sample(c.file));
    ASSERT_NE(root, nullptr);
    const vmr::Scene scene = expectedScene(c, root);
    // The positions must come from the file; with a computed layout this would no longer be a test
    // of what the file says.
    ASSERT_FALSE(scene.layoutComputed);
    const TempFile png(".png");
    const ToolRun run = render({sample(c.file), "-o", png.path(), "--graph", c.graph, "--size",
                                sizeArgument(c), "--no-labels"});
    ASSERT_EQ(run.status, 0) << run.err;
    // A successful render of the samples prints nothing at all, not even a note.
    EXPECT_EQ(run.err, "");
    const Picture picture(png.path());
    ASSERT_TRUE(picture.valid());
    ASSERT_EQ(picture.width(), static_cast<int>(c.width));
    ASSERT_EQ(picture.height(), static_cast<int>(c.height));
    unsigned int checked = 0;
    for (std::size_t i = 0; i < scene.nodeCentre.size(); ++i) {
      if (ambiguousCentre(scene, i))
        continue;
      // Pixel x spans x up to x + 1, so cutting off the fraction finds the pixel that holds the
      // point: 12.7 lies in pixel 12.
      const int x = static_cast<int>(scene.nodeCentre[i].x), y = static_cast<int>(scene.nodeCentre[i].y);
      ASSERT_TRUE(x >= 0 && y >= 0 && x < picture.width() && y < picture.height()) << "node " << scene.nodeIds[i];
      const vmr::Color want = expectedAtCentre(*graphOf(c, root), scene, i);
      EXPECT_TRUE(near(picture.at(x, y), want, 2))
          << "node " << scene.nodeIds[i] << " at " << x << "," << y << ": " << text(picture.at(x, y))
          << " instead of " << text(want);
      ++checked;
    }
    // Skipped nodes prove nothing, so more than half must have been compared; otherwise a scene of
    // ambiguous centres would pass unseen.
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
  // Starts inside out, with left and top past the end and right and bottom at -1, so the first
  // drawn pixel sets all four. A blank picture leaves it that way.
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
    // Counts the empty columns on the narrower side: in a picture 800 wide whose last drawn column
    // is 760, the right margin is 800 - 1 - 760 = 39.
    const int marginX = std::min(box.left, picture.width() - 1 - box.right);
    const int marginY = std::min(box.top, picture.height() - 1 - box.bottom);
    EXPECT_GE(std::min(marginX, marginY), 8);
    // One side is filled up to the margin, the other centred.
    const int tight = std::min(marginX, marginY);
    // The margin may take up to 6% of the shorter side plus two pixels for rounding and soft rims:
    // 50 pixels for 800x800, 32 for 900x500.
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
    // The layout above is read from karate's root graph, so only rows for that whole graph can be
    // compared with it. They include a square picture and a wide one, where stretching would show.
    if (std::string(c.graph) != "0" || std::string(c.file) != "karate.vmrb")
      continue;
    SCOPED_TRACE(caseName(c));
    const vmr::Scene scene = expectedScene(c, root);
    // Pixels per unit along x and along y (downwards in the picture), from
    // the nodes farthest apart on each axis.
    std::size_t left = 0, right = 0, low = 0, high = 0;
    // Finds the outermost nodes on each axis, starting from node 0. Long distances keep the
    // rounding of single positions small in the ratios below.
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
    // Picture y grows downwards, so the lowest node has the largest pixel y. Taking low minus high
    // makes the scale positive when the drawing is the right way up.
    const double scaleY = (scene.nodeCentre[low].y - scene.nodeCentre[high].y) / (modelOf(high)[1] - modelOf(low)[1]);
    EXPECT_GT(scaleX, 0);
    // A drawing turned upside down would give about -1 here, so the ratio checks the orientation
    // as well as the aspect.
    EXPECT_NEAR(scaleY / scaleX, 1.0, 1e-4);
  }
}

/// Whether the document parses as XML with an <svg> root.
bool isSvgDocument(const std::string &document, std::string &why) {
  XML_Parser parser = XML_ParserCreate(nullptr);
  std::string root;
  XML_SetUserData(parser, &root);
  // Expat takes a plain function, so the lambda captures nothing and reaches the string through
  // the user data. Start tags arrive in document order, and only the first, the root's, is kept.
  XML_SetStartElementHandler(parser, [](void *data, const XML_Char *name, const XML_Char **) {
    std::string &first = *static_cast<std::string *>(data);
    if (first.empty())
      first = name;
  });
  // The final 1 says that no more input follows, which makes an element left open an error.
  const bool parsed = XML_Parse(parser, document.data(), static_cast<int>(document.size()), 1) == XML_STATUS_OK;
  // The line and the error belong to the parser, so they are read before it is freed.
  if (!parsed)
    why = std::string("line ") + std::to_string(XML_GetCurrentLineNumber(parser)) + ": " +
          XML_ErrorString(XML_GetErrorCode(parser));
  XML_ParserFree(parser);
  if (parsed && root != "svg")
    why = "the root element is <" + root + ">";
  return parsed && root == "svg";
}

// "command -v" is built into the shell, hence the run through sh. It exits with 0 only if the
// converter is found in PATH.
bool rsvgConvertPresent() { return runProgram({"sh", "-c", "command -v rsvg-convert >/dev/null"}).status == 0; }

TEST(VmrbRender, TheSvgIsXmlAndRasterisesToThePng) {
  // Found out once for the whole test. Without the converter the loop still renders and parses,
  // and the skip comes at the end, so an earlier failure still counts as one.
  const bool rasterise = rsvgConvertPresent();
  for (const SampleCase &c : SAMPLE_CASES) {
    for (const char *labels : {"--labels", "--no-labels"}) {
      SCOPED_TRACE(caseName(c) + " " + labels);
      const TempFile svg(".svg"), png(".png"), raster(".png");
      const std::vector<std::string> common = {"--graph", c.graph, "--size", sizeArgument(c), labels};
      std::vector<std::string> svgArgs = {sample(c.file), "-o", svg.path()}, pngArgs = {sample(c.file), "-o", png.path()};
      // Both runs get the same options, so any difference between the pictures comes from the
      // output format and not from the scene.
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
      // For 800x800, 640 pixels may differ without labels and 25600 with them. The tolerance of 40
      // in the loop has already let slight differences in edge smoothing pass.
      EXPECT_LE(differing, std::string(labels) == "--labels" ? pixels / 25 : pixels / 1000)
          << differing << " pixels differ";
    }
  }
  if (!rasterise)
    GTEST_SKIP() << "rsvg-convert is not installed: the SVG was only parsed";
}

// Without an option the file must be byte for byte the one --labels gives. The comparison with
// --no-labels shows that the option changes something, so the first check cannot pass merely
// because labels are missing everywhere.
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
  // If the sample cannot be imported the list of ties stays empty, and the result is 34 nodes
  // without edges.
  const vmr::Graph *root = imports().graph(sample("karate.vmrb"));
  std::vector<IdPair> ends;
  if (root != nullptr) {
    std::unique_ptr<vmr::Iterator<vmr::edge>> edges(root->edgeIterator());
    while (edges->hasNext()) {
      const vmr::edge e = edges->next();
      ends.emplace_back(root->source(e).id, root->target(e).id);
    }
  }
  // The calls follow the order of the file: header, edges, subgraphs, properties, root attributes.
  // The 34 is written out by hand and has to match the node ids used in the edges.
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
  // No --size was given above, so this uses the tool's default of 800x800. The layout is computed
  // a second time here, and the pixel checks below hold only because it comes out the same as the
  // tool's.
  const vmr::Scene scene = sceneOf(*graph, 800, 800);
  EXPECT_TRUE(scene.layoutComputed);
  ASSERT_EQ(scene.nodeCentre.size(), 34u);
  // A set keeps one copy of equal pixels, so two nodes on the same pixel would leave fewer than 34
  // entries.
  std::set<std::pair<int, int>> pixels;
  for (const Point2 &c : scene.nodeCentre)
    pixels.insert({static_cast<int>(c.x), static_cast<int>(c.y)});
  EXPECT_EQ(pixels.size(), 34u);
  const Picture picture(png.path());
  ASSERT_TRUE(picture.valid());
  // Without viewColor, the nodes are drawn in the documented default blue.
  const vmr::Color defaultFill(52, 101, 164, 255);
  for (std::size_t i = 0; i < scene.nodeCentre.size(); ++i)
    EXPECT_TRUE(near(picture.at(static_cast<int>(scene.nodeCentre[i].x), static_cast<int>(scene.nodeCentre[i].y)),
                     defaultFill, 2))
        << "node " << i;
}

// In this table a malformed size ends with status 2, while a request that cannot be met, such as a
// missing graph or property, ends with 1.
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
      {"a label property the graph lacks", {sample("karate.vmrb"), "-o", "OUT", "--label", "nick"}, ".png", 1,
       "no property \"nick\" to label by"},
      {"a colour property the graph lacks", {sample("karate.vmrb"), "-o", "OUT", "--color-by", "faction"}, ".png", 1,
       "no property \"faction\" to colour by"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const TempFile out(c.suffix);
    // Known content is put in place first, so a tool that opened or emptied its output before
    // failing would be caught below.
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
  // Offsets into edgePoints: edge e runs from entry e up to, not including, entry e + 1, so three
  // edges need four offsets. Edge 1 has points 2 and 3, the vertical line.
  scene.edgeStart = {0, 2, 4, 6};
  // A half is the middle of a pixel, so a line one pixel wide at y = 20.5 fills row 20 and leaves
  // rows 19 and 21 alone.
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
  // Spots on an edge are taken near its ends and along it; the others lie right beside an edge or
  // just past its end. The diagonal has y = x + 20, so (25, 45) is on it, while (45, 65) is on the
  // same line but beyond its end at (40, 60).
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

TEST(VmrbRender, APictureCairoCannotMakeFailsWithCairosReason) {
  // Cairo's images end at 32767 pixels a side.
  vmr::Scene scene;
  scene.width = 40000;
  scene.height = 10;
  // The same scene goes to both formats, which shows that the limit belongs to the image surface
  // and not to the scene.
  for (const vmr::PictureFormat format : {vmr::PictureFormat::PNG, vmr::PictureFormat::SVG}) {
    std::ostringstream out;
    std::string why;
    const bool drawn = vmr::drawScene(scene, format, out, why);
    if (format == vmr::PictureFormat::SVG) {
      // A vector surface has no such limit: it is drawn.
      EXPECT_TRUE(drawn) << why;
      continue;
    }
    EXPECT_FALSE(drawn);
    // All but the opening words is cairo's own message, so a cairo that words it differently would
    // fail here.
    EXPECT_EQ(why, "cannot draw the picture: invalid value (typically too big) for the size of the input (surface, pattern, etc.)");
  }
}

// --- scenes by hand ------------------------------------------------------

/// A graph file made by hand: what each node and edge should look like.
/// Empty lists leave their property out.
struct ViewFile {
  // A list that is not empty needs an entry for each node, because bytes() indexes it up to this
  // number.
  unsigned int nodes = 0;
  std::vector<IdPair> edges;
  std::vector<Coord> layout;
  // Written only together with a layout. Entry e belongs to edge e, and edges past the end of the
  // list keep the default of no bends.
  std::vector<std::vector<Coord>> bends;  // per edge, when given
  std::vector<float> sizes;               // each node's width and height
  // Goes out as the edge default of viewSize, so it has an effect only when sizes are given.
  float edgeWidth = 0;
  // Edge colours are written only along with node colours, since both belong to the one property
  // viewColor.
  std::vector<Rgba> nodeColours, edgeColours;
  // Pairs of a property's name and its values, one per node.
  std::vector<std::pair<std::string, std::vector<std::string>>> strings;
  std::vector<std::pair<std::string, std::vector<double>>> reals;

  std::string bytes() const {
    // The count stands in the file before the properties, so it is worked out first. It has to
    // agree with the blocks written below: a new kind of property needs a term here as well.
    const unsigned int properties = (layout.empty() ? 0 : 1) + (sizes.empty() ? 0 : 1) +
                                    (nodeColours.empty() ? 0 : 1) + static_cast<unsigned int>(strings.size()) +
                                    static_cast<unsigned int>(reals.size());
    VmrbBuilder b;
    b.header(nodes, static_cast<std::uint32_t>(edges.size())).edges(edges).subGraphCount(0).propertyCount(properties);
    if (!layout.empty()) {
      // A property is its head, the default for nodes, the default for edges, then the counted
      // node values and the counted edge values. The blocks below keep to that order, with a count
      // of 0 where edges have no values of their own.
      b.propertyHead("viewLayout", 0, TYPE_LAYOUT).coordValue(0, 0, 0).coordList({}).valueCount(nodes);
      for (unsigned int i = 0; i < nodes; ++i)
        b.nodeRecord(i).coordValue(layout[i][0], layout[i][1], layout[i][2]);
      b.valueCount(static_cast<std::uint32_t>(bends.size()));
      for (std::uint32_t e = 0; e < bends.size(); ++e)
        b.edgeRecord(e).coordList(bends[e]);
    }
    if (!sizes.empty()) {
      // The edge width is the second default. No edge values follow, so it holds for all edges
      // alike.
      b.propertyHead("viewSize", 0, TYPE_SIZE).coordValue(1, 1, 1).coordValue(edgeWidth, edgeWidth, 1).valueCount(nodes);
      for (unsigned int i = 0; i < nodes; ++i)
        b.nodeRecord(i).coordValue(sizes[i], sizes[i], 1);
      b.valueCount(0);
    }
    if (!nodeColours.empty()) {
      b.propertyHead("viewColor", 0, TYPE_COLOR).colorValue(0, 0, 0, 255).colorValue(0, 0, 0, 255).valueCount(nodes);
      for (unsigned int i = 0; i < nodes; ++i)
        b.nodeRecord(i).colorValue(nodeColours[i][0], nodeColours[i][1], nodeColours[i][2], nodeColours[i][3]);
      b.valueCount(static_cast<std::uint32_t>(edgeColours.size()));
      for (std::uint32_t e = 0; e < edgeColours.size(); ++e)
        b.edgeRecord(e).colorValue(edgeColours[e][0], edgeColours[e][1], edgeColours[e][2], edgeColours[e][3]);
    }
    for (const auto &property : strings) {
      b.propertyHead(property.first, 0, TYPE_STRING).stringValue("").stringValue("").valueCount(nodes);
      for (unsigned int i = 0; i < nodes; ++i)
        b.nodeRecord(i).stringValue(property.second[i]);
      b.valueCount(0);
    }
    for (const auto &property : reals) {
      b.propertyHead(property.first, 0, TYPE_DOUBLE).doubleValue(0).doubleValue(0).valueCount(nodes);
      for (unsigned int i = 0; i < nodes; ++i)
        b.nodeRecord(i).doubleValue(property.second[i]);
      b.valueCount(0);
    }
    return b.attributes(0, "").data();
  }
};

vmr::Color colourOf(const Rgba &c) { return vmr::Color(c[0], c[1], c[2], c[3]); }

// Apart from BLACK, each of these has a channel of 170 or more, so inkOf(), which wants all three
// below 90, does not take them for label ink.
const Rgba RED = {220, 0, 0, 255}, GREEN = {0, 170, 0, 255}, BLUE = {0, 0, 230, 255}, YELLOW = {230, 200, 0, 255},
           PALE = {200, 220, 255, 255}, BLACK = {0, 0, 0, 255};
/// What labels are drawn in: near black, haloed.
const vmr::Color LABEL_INK(25, 25, 25, 255);
const vmr::Color WHITE(255, 255, 255, 255);

/// The pixels of the colour (within tolerance) in the columns [left, right).
struct Spread {
  unsigned long count = 0;
  // Both corners are inclusive. The starting values are out of range on purpose, so the first
  // match replaces them; while count is 0, width() and height() answer 0 instead of using them.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  int width() const { return count == 0 ? 0 : right - left + 1; }
  int height() const { return count == 0 ? 0 : bottom - top + 1; }
};

// The right and bottom limits are exclusive, and a negative one stands for the edge of the
// picture. The Spread returned has inclusive corners.
Spread spreadOf(const Picture &picture, const vmr::Color &colour, int tolerance, int left = 0, int right = -1,
                int top = 0, int bottom = -1) {
  if (right < 0)
    right = picture.width();
  if (bottom < 0)
    bottom = picture.height();
  Spread s;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      if (near(picture.at(x, y), colour, tolerance)) {
        ++s.count;
        s.left = std::min(s.left, x);
        s.right = std::max(s.right, x);
        s.top = std::min(s.top, y);
        s.bottom = std::max(s.bottom, y);
      }
  return s;
}

/// Renders the file's bytes with the arguments; the run and the picture.
struct Rendered {
  ToolRun run;
  std::unique_ptr<Picture> picture;
};

Rendered renderBytes(const std::string &bytes, std::vector<std::string> args = {}, const char *suffix = ".png") {
  // Both files are gone when the function returns. The picture survives because its constructor
  // decodes it into memory.
  const TempFile in(".vmrb"), out(suffix);
  EXPECT_TRUE(writeFile(in.path(), bytes));
  args.insert(args.begin(), {in.path(), "-o", out.path()});
  Rendered r;
  r.run = render(args);
  // For an SVG the pointer stays null, so such callers look only at the run. A PNG that was not
  // written still gives a Picture, but one whose valid() is false.
  if (std::string(suffix) == ".png")
    r.picture.reset(new Picture(out.path()));
  return r;
}

TEST(VmrbRender, ARedEdgeIsRedAtItsMidpoint) {
  // Two nodes either side of the middle: the edge's midpoint is the
  // picture's centre, whatever the fit.
  ViewFile file;
  file.nodes = 2;
  file.edges = {{0, 1}};
  file.layout = {{-5, 0, 0}, {5, 0, 0}};
  file.sizes = {1, 1};
  file.edgeWidth = 0.3f;
  file.nodeColours = {BLUE, BLUE};
  file.edgeColours = {RED};
  // At 800x600 the centre is pixel (400, 300). The node positions -5 and 5 lie evenly around the
  // edge's midpoint, and both nodes are equally large.
  const Rendered r = renderBytes(file.bytes(), {"--size", "800x600"});
  ASSERT_EQ(r.run.status, 0) << r.run.err;
  ASSERT_TRUE(r.picture->valid());
  const vmr::Color seen = r.picture->at(400, 300);
  EXPECT_TRUE(near(seen, colourOf(RED), 2)) << text(seen);
}

TEST(VmrbRender, ComponentsAreDrawnApartAndIsolatedNodesInABlockBeside) {
  // A ring of 60, red, and 300 nodes no edge touches, green; no layout.
  ViewFile file;
  file.nodes = 360;
  // The remainder closes the ring: node 59 is joined to node 0. Nodes 60 to 359 appear in no edge.
  for (std::uint32_t i = 0; i < 60; ++i)
    file.edges.emplace_back(i, (i + 1) % 60);
  file.nodeColours.assign(360, GREEN);
  for (unsigned int i = 0; i < 60; ++i)
    file.nodeColours[i] = RED;
  file.edgeColours.assign(60, RED);
  const Rendered r = renderBytes(file.bytes(), {"--no-labels"});
  ASSERT_EQ(r.run.status, 0) << r.run.err;
  ASSERT_TRUE(r.picture->valid());
  // The tolerance of 30 also takes in pixels slightly lightened by smoothing at the rims.
  const Spread ring = spreadOf(*r.picture, colourOf(RED), 30), isolated = spreadOf(*r.picture, colourOf(GREEN), 30);
  // The ring is large, round and open, not a blob amid a halo of dots.
  EXPECT_GT(ring.width(), 0.3 * 800) << ring.width();
  EXPECT_NEAR(static_cast<double>(ring.width()) / ring.height(), 1.0, 0.15);
  // The middle of the ring's box must be pure background, so neither edges nor stray dots may
  // cross it.
  EXPECT_TRUE(near(r.picture->at((ring.left + ring.right) / 2, (ring.top + ring.bottom) / 2), WHITE, 0));
  // The dots lie beside it, in a block of their own.
  ASSERT_GT(isolated.count, 0u);
  // Two boxes are apart if they are separated on at least one axis, whichever side the block was
  // put on.
  const bool apart = isolated.left > ring.right || isolated.right < ring.left || isolated.top > ring.bottom ||
                     isolated.bottom < ring.top;
  EXPECT_TRUE(apart) << "ring " << ring.left << "-" << ring.right << ", dots " << isolated.left << "-"
                     << isolated.right;
  // Keeps the block from being one long row: it may be at most half as wide again as it is high,
  // plus ten pixels.
  EXPECT_LT(isolated.width(), 1.5 * isolated.height() + 10);
}

/// Pixels of label ink (dark: every channel below 90, which no fill or edge
/// of these tests is) in the picture's columns [left, right).
Spread inkOf(const Picture &picture, int left = 0, int right = -1) {
  if (right < 0)
    right = picture.width();
  Spread s;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = left; x < right; ++x) {
      const vmr::Color c = picture.at(x, y);
      // Asks for darkness and not for one exact ink colour, since thin strokes blend with what
      // lies around them.
      if (c.getA() == 255 && c.getR() < 90 && c.getG() < 90 && c.getB() < 90) {
        ++s.count;
        s.left = std::min(s.left, x);
        s.right = std::max(s.right, x);
        s.top = std::min(s.top, y);
        s.bottom = std::max(s.bottom, y);
      }
    }
  return s;
}

/// Three pale nodes in a row, each property given holding a label a node.
ViewFile threeInARow() {
  // The nodes are pale so that dark pixels can only come from labels. No string property is set,
  // so the callers add the names they want to test.
  ViewFile file;
  file.nodes = 3;
  file.edges = {{0, 1}, {1, 2}};
  file.layout = {{0, 0, 0}, {4, 0, 0}, {8, 0, 0}};
  file.sizes = {1, 1, 1};
  file.nodeColours = {PALE, PALE, PALE};
  return file;
}

TEST(VmrbRender, LabelsComeFromTheFirstPropertyThatHasThemOrTheOneAskedFor) {
  struct Case {
    const char *name;
    std::vector<std::pair<std::string, std::vector<std::string>>> strings;
    std::vector<std::string> args;
    bool labelled;
  };
  // The empty names test a property that exists but says nothing. Left to itself the tool passes
  // over such a viewLabel, but one asked for by --label is kept to, and the picture then has no
  // labels.
  const std::vector<std::string> names = {"Ada", "Bob", "Cy"}, none = {"", "", ""};
  const Case cases[] = {
      {"viewLabel", {{"viewLabel", names}}, {}, true},
      {"label, as networkx writes it", {{"label", names}}, {}, true},
      {"name", {{"name", names}}, {}, true},
      {"an empty viewLabel gives way to name", {{"viewLabel", none}, {"name", names}}, {}, true},
      {"no property that labels", {{"kind", names}}, {}, false},
      {"--label names it", {{"kind", names}}, {"--label", "kind"}, true},
      {"--label over viewLabel", {{"viewLabel", names}, {"kind", none}}, {"--label", "kind"}, false},
      {"--no-labels", {{"viewLabel", names}}, {"--no-labels"}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ViewFile file = threeInARow();
    file.strings = c.strings;
    const Rendered r = renderBytes(file.bytes(), c.args);
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    ASSERT_TRUE(r.picture->valid());
    // Drawn names leave well over 30 dark pixels, while a picture without labels must have none at
    // all.
    const unsigned long ink = inkOf(*r.picture).count;
    if (c.labelled)
      EXPECT_GT(ink, 30u);
    else
      EXPECT_EQ(ink, 0u);
  }
}

TEST(VmrbRender, TheDocumentsIdsLabelAGraphMLGraph) {
  const TempFile doc(".graphml"), png(".png");
  // The document has no label data, only node ids, so any ink must come from those ids surviving
  // the import.
  ASSERT_TRUE(writeFile(doc.path(),
                        "<?xml version=\"1.0\"?>\n<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">"
                        "<graph edgedefault=\"undirected\"><node id=\"Medici\"/><node id=\"Strozzi\"/>"
                        "<node id=\"Albizzi\"/><edge source=\"Medici\" target=\"Strozzi\"/>"
                        "<edge source=\"Medici\" target=\"Albizzi\"/></graph></graphml>\n"));
  const ToolRun labelled = render({doc.path(), "-o", png.path()});
  ASSERT_EQ(labelled.status, 0) << labelled.err;
  EXPECT_GT(inkOf(Picture(png.path())).count, 30u);
  // Renders over the same output path; the picture checked before had already been read and
  // released.
  ASSERT_EQ(render({doc.path(), "-o", png.path(), "--no-labels"}).status, 0);
  EXPECT_EQ(inkOf(Picture(png.path())).count, 0u);
}

TEST(VmrbRender, ALabelThatWouldOverlapABiggerNodesLabelIsLeftOut) {
  // A big node labelled "M" and a small one beside it labelled with a long
  // run of W, their labels on one spot; a third node far off.
  const auto file = [](const std::string &bigLabel) {
    ViewFile f;
    f.nodes = 3;
    f.edges = {{0, 1}, {1, 2}};
    // The first two nodes are 0.2 apart in a drawing about 12 wide, so their labels fall on nearly
    // the same spot. The far node has an empty label and merely fixes the scale.
    f.layout = {{0, 0, 0}, {0.2f, 0, 0}, {12, 0, 0}};
    f.sizes = {2, 1, 1};
    f.nodeColours = {PALE, PALE, PALE};
    f.strings = {{"viewLabel", {bigLabel, "WWWWWWWWWWWW", ""}}};
    return f.bytes();
  };
  const Rendered both = renderBytes(file("M"), {"--size", "800x800"});
  ASSERT_EQ(both.run.status, 0) << both.run.err;
  // Only the big node's narrow label is in the left half.
  const Spread ink = inkOf(*both.picture, 0, 400);
  // There must be some ink, but less than 25 columns of it: room for one "M", far too little for
  // twelve W's.
  EXPECT_GT(ink.count, 0u);
  EXPECT_LT(ink.width(), 25) << "the small node's label was drawn over the big one's";
  // Alone, the small node's label is drawn: the test sees it when it is there.
  const Rendered alone = renderBytes(file(""), {"--size", "800x800"});
  ASSERT_EQ(alone.run.status, 0) << alone.run.err;
  EXPECT_GT(inkOf(*alone.picture, 0, 400).width(), 60);
}

TEST(VmrbRender, ColourByAPropertyWithItsLegend) {
  // The palette and the colour map are documented: Tableau 10 and viridis.
  const vmr::Color firstThree[] = {{78, 121, 167, 255}, {242, 142, 43, 255}, {225, 87, 89, 255}};
  const vmr::Color lowest(68, 1, 84, 255), highest(253, 231, 37, 255);
  ViewFile file;
  file.nodes = 6;
  for (std::uint32_t i = 0; i + 1 < 6; ++i)
    file.edges.emplace_back(i, i + 1);
  file.layout = {{0, 0, 0}, {3, 0, 0}, {6, 0, 0}, {0, 3, 0}, {3, 3, 0}, {6, 3, 0}};
  file.sizes.assign(6, 1.5f);
  // Black appears in neither the palette nor the colour map, so any black node means that
  // --color-by did not replace viewColor.
  file.nodeColours.assign(6, BLACK);
  file.strings = {{"kind", {"a", "a", "a", "b", "b", "c"}}};
  file.reals = {{"weight", {0, 1, 2, 3, 4, 5}}};
  // A node is a disc of about 7,700 pixels (1.5 units at 66 pixels a
  // unit); the legend sits in the picture's top right corner, which the
  // nodes leave free.
  const unsigned long disc = 7700;
  const int legendFrom = 700;
  {
    SCOPED_TRACE("categories");
    const Rendered r = renderBytes(file.bytes(), {"--color-by", "kind", "--no-labels"});
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    // Nodes per category: three of kind a, two of b, one of c. For a the count must lie between
    // 17325 and 28875 pixels, three discs give or take a quarter, so one node too many or too few
    // is noticed.
    const unsigned long discs[] = {3, 2, 1};
    for (int k = 0; k < 3; ++k) {
      const unsigned long seen = spreadOf(*r.picture, firstThree[k], 2, 0, legendFrom).count;
      EXPECT_GT(seen, discs[k] * disc * 3 / 4) << text(firstThree[k]) << " colours too few nodes";
      EXPECT_LT(seen, discs[k] * disc * 5 / 4) << text(firstThree[k]) << " colours too many nodes";
      // Looks at columns 700 to 799 and the top 200 rows only, where the legend stands and no node
      // reaches.
      EXPECT_GT(spreadOf(*r.picture, firstThree[k], 2, legendFrom, 800, 0, 200).count, 20u)
          << text(firstThree[k]) << " is not in the legend";
    }
    EXPECT_EQ(spreadOf(*r.picture, colourOf(BLACK), 10, 0, legendFrom).count, 0u) << "viewColor still shows";
  }
  {
    SCOPED_TRACE("reals");
    const Rendered r = renderBytes(file.bytes(), {"--color-by", "weight", "--no-labels"});
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    // The weights run from 0 to 5, so exactly one node has each end of the colour map. The same
    // two colours must also show in the legend's bar.
    for (const vmr::Color &c : {lowest, highest}) {
      const unsigned long seen = spreadOf(*r.picture, c, 3, 0, legendFrom).count;
      EXPECT_GT(seen, disc * 3 / 4) << text(c) << " colours no node";
      EXPECT_LT(seen, disc * 5 / 4) << text(c) << " colours more than one node";
      EXPECT_GT(spreadOf(*r.picture, c, 3, legendFrom, 800).count, 10u) << text(c) << " ends no colour bar";
    }
  }
}

TEST(VmrbRender, NonFiniteValuesLeaveOutTheirElementWithANote) {
  // Four nodes in a square, each its own colour; one value spoilt a row.
  const float inf = HUGE_VALF, nan = std::nanf("");
  struct Case {
    const char *name;
    // Applied to a freshly filled ViewFile, so one row's damage does not carry over to the next.
    std::function<void(ViewFile &)> spoil;
    int missing;  // the node left out, -1 for none
    const char *note;
  };
  const Case cases[] = {
      {"an infinite x", [=](ViewFile &f) { f.layout[2][0] = inf; }, 2, "1 node whose position is not finite (2)"},
      {"a NaN y", [=](ViewFile &f) { f.layout[1][1] = nan; }, 1, "1 node whose position is not finite (1)"},
      {"an infinite size", [=](ViewFile &f) { f.sizes[3] = inf; }, 3, "1 node whose size is not finite (3)"},
      {"an infinite bend", [=](ViewFile &f) { f.bends = {{{inf, 0, 0}}}; }, -1,
       "1 edge with a bend that is not finite (0)"},
  };
  const Rgba colours[] = {RED, GREEN, BLUE, YELLOW};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ViewFile file;
    file.nodes = 4;
    file.edges = {{0, 1}, {2, 3}};
    file.layout = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {4, 4, 0}};
    file.sizes = {1, 1, 1, 1};
    file.nodeColours.assign(colours, colours + 4);
    // Pale edges add nothing to the counts of the four node colours below.
    file.edgeColours = {PALE, PALE};
    c.spoil(file);
    const Rendered r = renderBytes(file.bytes(), {"--no-labels"});
    // A value that is not finite is no failure: the run succeeds, and a note names the kind of
    // element, the reason and, in brackets, the id.
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_NE(r.run.err.find(std::string("note: not drawn: ") + c.note), std::string::npos) << r.run.err;
    for (int i = 0; i < 4; ++i) {
      const unsigned long seen = spreadOf(*r.picture, colourOf(colours[i]), 2).count;
      if (i == c.missing)
        EXPECT_EQ(seen, 0u) << "node " << i << " is drawn";
      else
        EXPECT_GT(seen, 100u) << "node " << i << " is not drawn";
    }
    // The SVG leaves out the same and is a document.
    const Rendered svg = renderBytes(file.bytes(), {"--no-labels"}, ".svg");
    EXPECT_EQ(svg.run.status, 0) << svg.run.err;
  }
}

TEST(VmrbRender, ALabelThatIsNotUtf8SpoilsNoOtherLabel) {
  ViewFile file = threeInARow();
  // The first label has no valid byte, and the last ends in the middle of a two-byte character.
  // "Bob" between them must still be drawn.
  file.strings = {{"viewLabel", {"\xff\xfe", "Bob", "Cy\xc3"}}};
  const Rendered r = renderBytes(file.bytes());
  ASSERT_EQ(r.run.status, 0) << r.run.err;
  EXPECT_GT(inkOf(*r.picture).count, 30u);
  // Each byte that belongs to no valid character becomes one replacement character, U+FFFD, which
  // is EF BF BD in UTF-8. Two bad bytes therefore give two of them.
  EXPECT_EQ(vmr::validUtf8("\xff\xfe"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(vmr::validUtf8("Cy\xc3"), "Cy\xEF\xBF\xBD");
  // Correct characters of two, three and four bytes pass through unchanged.
  EXPECT_EQ(vmr::validUtf8("Les Mis\xc3\xa9rables \xe2\x82\xac \xf0\x9f\x98\x80"),
            "Les Mis\xc3\xa9rables \xe2\x82\xac \xf0\x9f\x98\x80");
  EXPECT_EQ(vmr::validUtf8("\xed\xa0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD") << "a surrogate";
  EXPECT_EQ(vmr::validUtf8("\xc0\xaf"), "\xEF\xBF\xBD\xEF\xBF\xBD") << "an overlong slash";
}

/// A file of nodes and nothing else, as small as the format allows (29 bytes).
std::string nodesOnly(std::uint32_t count) {
  // The count is only a number in the header, so the file is no longer for four billion nodes than
  // for none.
  return VmrbBuilder().header(count, 0).subGraphCount(0).propertyCount(0).attributes(0, "").data();
}

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with a macro of its own, Clang through __has_feature.
#define VMRB_RENDER_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test of the feature is nested, because a preprocessor without __has_feature could not parse
// it on the same line as defined().
#define VMRB_RENDER_UNDER_ASAN 1
#endif
#endif

TEST(VmrbRender, AHeaderOfFourBillionNodesIsRefusedForTheMemoryItNeeds) {
#ifdef VMRB_RENDER_UNDER_ASAN
  GTEST_SKIP() << "the address-space limit that guards this test does not work under AddressSanitizer";
#endif
  const TempFile in(".vmrb"), out(".png");
  // The largest count 32 bits can hold. It must be refused from the header alone, since 29 bytes
  // cannot show any other sign of its size.
  ASSERT_TRUE(writeFile(in.path(), nodesOnly(4294967295u)));
  // Under a limit, so that a refusal that does not come costs no more.
  const ToolRun run = runProgram({"/bin/sh", "-c", "ulimit -v 8000000; exec \"$@\"", "sh", VMRB_TOOL, "render",
                                  "--plugin-dir", VMRB_PLUGIN_DIR, in.path(), "-o", out.path()});
  // The limit is in KiB, about 8 GB. Thanks to exec the tool takes the shell's place, so this is
  // the tool's own status; the second "sh" above only fills $0.
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find(in.path() + ": 4.29 G nodes and 0 edges need about"), std::string::npos) << run.err;
  // The message must be about memory and not about plug-ins, which could also fail to load under
  // the limit.
  EXPECT_EQ(run.err.find("loading the plug-ins"), std::string::npos) << run.err;
}

TEST(VmrbRender, AMillionIsolatedNodesAreDrawnWithoutForces) {
  const Rendered r = renderBytes(nodesOnly(1000000), {"--size", "300x300"});
  ASSERT_EQ(r.run.status, 0) << r.run.err;
  // The dots are small and smoothed into the background, hence the wide tolerance. They have to
  // spread over more than two thirds of the picture.
  EXPECT_GT(spreadOf(*r.picture, vmr::Color(52, 101, 164, 255), 60).width(), 200);
}

TEST(VmrbRender, AnEmptyGraphDrawsNothingAndSaysSo) {
  const Rendered r = renderBytes(VmrbBuilder::emptyGraph().data());
  ASSERT_EQ(r.run.status, 0) << r.run.err;
  EXPECT_NE(r.run.err.find(": note: the graph has no node: the picture is empty"), std::string::npos) << r.run.err;
  ASSERT_TRUE(r.picture->valid());
  // All 640000 pixels of the default size must be exactly white; an empty graph is still a
  // complete picture.
  EXPECT_EQ(spreadOf(*r.picture, WHITE, 0).count, 800u * 800u);
}

TEST(VmrbRender, NodeSizesAreClampedToThePictureAtAnyZoom) {
  // Two nodes five units wide one unit apart: drawn as the file says they
  // would cover each other and the picture.
  ViewFile file;
  file.nodes = 2;
  file.edges = {{0, 1}};
  file.layout = {{0, 0, 0}, {1, 0, 0}};
  file.sizes = {5, 5};
  file.nodeColours = {RED, GREEN};
  const Rendered r = renderBytes(file.bytes(), {"--no-labels"});
  ASSERT_EQ(r.run.status, 0) << r.run.err;
  for (const Rgba &c : {RED, GREEN}) {
    const Spread s = spreadOf(*r.picture, colourOf(c), 2);
    // The largest width is an eighth of the shorter side, here 100 pixels. The bounds allow 97 to
    // 102, so the nodes must reach the limit and not merely stay under it.
    EXPECT_LE(s.width(), 800 / 8 + 2);
    EXPECT_GT(s.width(), 800 / 8 - 4);
  }
  // A subgraph of the sample, zoomed in: no node wider than an eighth.
  const vmr::Graph *root = imports().graph(sample("lesmis.vmrb"));
  ASSERT_NE(root, nullptr);
  // At 640x480 the shorter side is 480, so no node may be wider than 60 pixels. The scene is
  // checked directly, without rendering.
  const vmr::Scene scene = sceneOf(*root->descendantGraph(6), 640, 480);
  for (std::size_t i = 0; i < scene.nodeRadius.size(); ++i)
    EXPECT_LE(2 * scene.nodeRadius[i].x, 480 / 8.0 + 1e-9) << "node " << scene.nodeIds[i];
}

TEST(VmrbRender, AnSvgIsSizedInPixels) {
  const TempFile svg(".svg");
  ASSERT_EQ(render({sample("karate.vmrb"), "-o", svg.path(), "--size", "640x480"}).status, 0);
  const std::string document = readFile(svg.path());
  // A bare number or another unit would leave the size on screen to the viewer.
  EXPECT_NE(document.find("width=\"640px\" height=\"480px\""), std::string::npos) << document.substr(0, 300);
}

// --- Ctrl-C and progress ---------------------------------------------------

/// A grid of side x side without layout: for 150, half a second to a
/// second of layout, long enough for a Ctrl-C to land in it.
std::string bigGrid(std::uint32_t side = 150) {
  std::vector<IdPair> edges;
  // Node ids run along the rows, r * side + c. A node is joined only to its right and lower
  // neighbours, so no edge appears twice: a side of 150 gives 22500 nodes and 44700 edges.
  for (std::uint32_t r = 0; r < side; ++r)
    for (std::uint32_t c = 0; c < side; ++c) {
      if (c + 1 < side)
        edges.emplace_back(r * side + c, r * side + c + 1);
      if (r + 1 < side)
        edges.emplace_back(r * side + c, (r + 1) * side + c);
    }
  return VmrbBuilder()
      .header(side * side, static_cast<std::uint32_t>(edges.size()))
      .edges(edges)
      .subGraphCount(0)
      .propertyCount(0)
      .attributes(0, "")
      .data();
}

/// The names in a folder.
std::vector<std::string> namesIn(const std::string &folder) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // A directory is listed in no fixed order, and the tests compare the whole list.
  std::sort(names.begin(), names.end());
  return names;
}

/// A folder of the test's own, removed with its files.
struct Folder {
  std::string path;
  Folder() {
    // The suffix ends in six X because mkdtemp() replaces exactly those, in place, with characters
    // that make the name unique.
    path = tempFilePath("-folder.XXXXXX");
    if (mkdtemp(&path[0]) == nullptr)
      path.clear();
  }
  ~Folder() {
    // With an error code remove_all() reports failure without throwing, which a destructor must
    // not do. An empty path, left by a failed mkdtemp(), removes nothing.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

/// The tool rendering IN into OUT in the folder, standard error in a file;
/// Ctrl-C pressed `presses` times once the layout is under way.
struct Interrupted {
  // Stays -1 if the tool could not be started; the time is then 0 and the error text empty.
  int status = -1;
  double secondsToStop = 0;
  std::string err;
};

Interrupted renderInterrupted(const Folder &folder, int presses) {
  const std::string in = folder.path + "/grid.vmrb", out = folder.path + "/grid.png";
  const TempFile errors(".err");
  // Written before the tool starts, so the folder holds one name. The loop below waits for a
  // second one, the tool's temporary picture.
  writeFile(in, bigGrid());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<std::string> args = {VMRB_TOOL, "render", "--plugin-dir", VMRB_PLUGIN_DIR, in, "-o", out};
  std::vector<char *> argv;
  for (std::string &arg : args)
    argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  Interrupted result;
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
    return result;
  posix_spawn_file_actions_destroy(&actions);
  // The temporary picture appears before the import; the import of this
  // file takes milliseconds, the layout a second.
  for (int wait = 0; wait < 5000 && namesIn(folder.path).size() < 2; ++wait)
    usleep(1000);
  // Gives the tool 0.3 seconds more to get from the import into the layout, so that the signal
  // arrives there.
  usleep(300000);
  const auto pressed = std::chrono::steady_clock::now();
  // The child is not collected until waitpid() below, so its pid cannot pass to another process,
  // even if it ends between two signals.
  for (int k = 0; k < presses; ++k)
    kill(pid, SIGINT);
  int status = 0;
  waitpid(pid, &status, 0);
  // Counts from just before the first signal until the process is gone, cleaning up included.
  result.secondsToStop = std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.err = readFile(errors.path());
  return result;
}

TEST(VmrbRenderInterrupt, CtrlCDuringTheLayoutStopsAtOnceAndLeavesNoFile) {
  const Folder folder;
  const Interrupted run = renderInterrupted(folder, 1);
  // 130 is 128 plus 2, the number of SIGINT.
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_EQ(run.err, folder.path + "/grid.png: interrupted\n");
  // Steps take milliseconds; a second is far more than any needs.
  EXPECT_LT(run.secondsToStop, 1.0);
  // Only the input may be left: neither the picture nor the temporary file next to it.
  EXPECT_EQ(namesIn(folder.path), std::vector<std::string>{"grid.vmrb"});
}

TEST(VmrbRenderInterrupt, CtrlCPressedAgainLeavesNoFileEither) {
  // The signals follow one another without a pause, so a later one may arrive while the tool is
  // already cleaning up after the first.
  for (int presses : {2, 3}) {
    SCOPED_TRACE(std::to_string(presses) + " presses");
    const Folder folder;
    const Interrupted run = renderInterrupted(folder, presses);
    EXPECT_EQ(run.status, 130) << run.err;
    EXPECT_EQ(run.err.find("Interrupted system call"), std::string::npos) << run.err;
    EXPECT_EQ(namesIn(folder.path), std::vector<std::string>{"grid.vmrb"});
  }
}

TEST(VmrbRenderInterrupt, ALongRenderShowsItsStepsOnATerminal) {
  const TempFile in(".vmrb"), out(".png");
  // Long enough on a quiet machine to pass the half second before the
  // progress line is drawn.
  ASSERT_TRUE(writeFile(in.path(), bigGrid(400)));
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard error becomes the terminal side of the pair, so the tool finds itself
  // writing to a terminal. The actions run in this order, which is why the slave is duplicated
  // before it is closed.
  posix_spawn_file_actions_adddup2(&actions, slave, STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclose(&actions, master);
  posix_spawn_file_actions_addclose(&actions, slave);
  std::vector<std::string> args = {VMRB_TOOL, "render", "--plugin-dir", VMRB_PLUGIN_DIR, in.path(), "-o", out.path()};
  std::vector<char *> argv;
  for (std::string &arg : args)
    argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its own copy: reading the master ends only when no process has the
  // slave open, and the loop below would otherwise wait for ever.
  close(slave);
  std::string shown;
  char buffer[4096];
  // Reads until the tool has gone and only then waits for it. The other way round, a full terminal
  // buffer could block the tool while the test waits for its end.
  for (;;) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0)
      break;  // EIO once the tool has gone
    shown.append(buffer, static_cast<std::size_t>(n));
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
  EXPECT_NE(shown.find("laying out"), std::string::npos) << shown;
  EXPECT_NE(shown.find("%"), std::string::npos) << shown;
  // The line is cleared at the end: nothing of it stays on the screen.
  EXPECT_EQ(shown.substr(shown.size() < 4 ? 0 : shown.size() - 4), "\r\033[K") << shown;
}

// --- vmrb layout -----------------------------------------------------------

ToolRun layoutTool(std::vector<std::string> args) {
  // The counterpart of render() for the layout command; here the output is a plain second
  // argument, not an option.
  args.insert(args.begin(), {VMRB_TOOL, "layout", "--plugin-dir", VMRB_PLUGIN_DIR});
  return runProgram(args);
}

TEST(VmrbLayout, TheLayoutIsStoredAndTheNextRenderUsesIt) {
  const TempFile bare(".vmrb"), laid(".vmrb"), again(".vmrb"), other(".vmrb");
  ASSERT_TRUE(writeFile(bare.path(), karateWithoutViewProperties()));
  const ToolRun run = layoutTool({bare.path(), laid.path()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const vmr::Graph *graph = imports().graph(laid.path());
  ASSERT_NE(graph, nullptr);
  EXPECT_TRUE(vmr::hasLayout(*graph));
  const auto *sizes = dynamic_cast<const vmr::SizeProperty *>(graph->findProperty("viewSize"));
  ASSERT_NE(sizes, nullptr) << "a graph without sizes gets them";
  EXPECT_EQ(sizes->getNodeValue(vmr::node(0)), vmr::Size(1, 1, 1));
  // Building a scene from the written file must find the positions there and compute none, which
  // is what makes the next render use them.
  EXPECT_FALSE(sceneOf(*graph, 800, 800).layoutComputed);
  // The same seed gives the same file, another seed another layout.
  ASSERT_EQ(layoutTool({bare.path(), again.path()}).status, 0);
  // Comparing whole files covers everything written, not only the positions. Neither of these runs
  // names a seed, so the default one must be fixed.
  EXPECT_EQ(readFile(again.path()), readFile(laid.path()));
  ASSERT_EQ(layoutTool({bare.path(), other.path(), "--seed", "5"}).status, 0);
  EXPECT_NE(readFile(other.path()), readFile(laid.path()));
}

TEST(VmrbLayout, AGraphWithALayoutKeepsItUnlessForced) {
  const TempFile kept(".vmrb"), converted(".vmrb"), forced(".vmrb");
  const ToolRun run = layoutTool({sample("karate.vmrb"), kept.path()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, sample("karate.vmrb") + ": note: graph 0 has a layout, kept (--force computes a new one)\n");
  ASSERT_EQ(runProgram({VMRB_TOOL, "convert", "--plugin-dir", VMRB_PLUGIN_DIR, sample("karate.vmrb"), converted.path()})
                .status,
            0);
  // A plain conversion is the yardstick: keeping the layout must give the very same file, with
  // nothing added or changed on the way.
  EXPECT_EQ(readFile(kept.path()), readFile(converted.path()));
  const ToolRun force = layoutTool({sample("karate.vmrb"), forced.path(), "--force"});
  ASSERT_EQ(force.status, 0) << force.err;
  EXPECT_NE(readFile(forced.path()), readFile(converted.path()));
  const vmr::Graph *graph = imports().graph(forced.path());
  ASSERT_NE(graph, nullptr);
  EXPECT_TRUE(vmr::hasLayout(*graph));
}

// The suffix of the output picks the exporter. Importing the GraphML again shows that the
// positions survive in that format too.
TEST(VmrbLayout, AnyExporterWritesTheLayout) {
  const TempFile bare(".vmrb"), doc(".graphml");
  ASSERT_TRUE(writeFile(bare.path(), karateWithoutViewProperties()));
  const ToolRun run = layoutTool({bare.path(), doc.path()});
  ASSERT_EQ(run.status, 0) << run.err;
  const vmr::Graph *graph = imports().graph(doc.path());
  ASSERT_NE(graph, nullptr);
  EXPECT_TRUE(vmr::hasLayout(*graph));
}

TEST(VmrbLayout, FailuresSayWhyAndLeaveTheOutputAsItWas) {
  const TempFile wrongType(".vmrb");
  // A well-formed file whose viewLayout holds doubles: two defaults, then no node and no edge
  // values. Only the type is wrong, so the message has to be about that.
  ASSERT_TRUE(writeFile(wrongType.path(), VmrbBuilder()
                                              .header(2, 1)
                                              .edges({{0, 1}})
                                              .subGraphCount(0)
                                              .propertyCount(1)
                                              .propertyHead("viewLayout", 0, TYPE_DOUBLE)
                                              .doubleValue(0)
                                              .doubleValue(0)
                                              .valueCount(0)
                                              .valueCount(0)
                                              .attributes(0, "")
                                              .data()));
  struct Case {
    const char *name;
    std::vector<std::string> args;  // OUT stands for the output path
    const char *suffix;
    // A std::string, unlike in the render table, because one message is put together from a
    // temporary path at run time.
    std::string message;
  };
  const Case cases[] = {
      {"an output no exporter writes", {sample("karate.vmrb"), "OUT"}, ".txt", "no export plug-in writes '.txt' files"},
      {"a graph id the file lacks", {sample("karate.vmrb"), "OUT", "--graph", "9"}, ".vmrb", "no graph of id 9"},
      {"a viewLayout of another type", {wrongType.path(), "OUT"}, ".vmrb",
       wrongType.path() + ": the property viewLayout is of type double, not layout"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const TempFile out(c.suffix);
    ASSERT_TRUE(writeFile(out.path(), "before"));
    std::vector<std::string> args = c.args;
    for (std::string &arg : args)
      if (arg == "OUT")
        arg = out.path();
    const ToolRun run = layoutTool(args);
    // All three failures end with status 1, so only the message tells them apart.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(readFile(out.path()), "before");
  }
}

} // namespace
