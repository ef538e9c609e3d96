/*
 * Turns a graph file into a PNG or SVG picture, from the command line's options to the finished
 * output. runRender settles the format and options, opens the output, then reads the graph, checks
 * that it fits in memory and hands it to drawInto, which builds a scene, draws it into the
 * output's temporary descriptor and lets finishOutput put the result in place. One ProgressLine
 * serves reading and drawing, and the Ctrl-C state is shared by them all, so a press at any stage
 * ends in EXIT_INTERRUPTED. A step that fails prints its own line, so callers only pass the status
 * on.
 */
#include "RenderCommand.h"

#include <strings.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <vemra/DescriptorStream.h>
#include <vemra/OutputFile.h>

#include "CtrlC.h"
#include "GraphLayout.h"
#include "ProgressLine.h"
#include "Units.h"

namespace vmr {

namespace {

// Ignores case, so "OUT.PNG" counts as .png. The length test comes first, as a name shorter than
// the suffix would put the pointer before its start.
bool endsWith(const std::string &name, const char *suffix) {
  const std::size_t length = std::strlen(suffix);
  return name.size() >= length && strcasecmp(name.c_str() + name.size() - length, suffix) == 0;
}

// Digits only, since strtoul would also take leading blanks and a sign. Five digits at most keep
// the value far from overflow: "00800" gives 800, "000800" is refused. On failure side keeps its
// value.
bool parseSide(const std::string &text, unsigned int &side) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
  if (value < 1 || value > MAX_PICTURE_SIDE)
    return false;
  side = static_cast<unsigned int>(value);
  return true;
}

int failed(const std::string &line) {
  printLine(line);
  return EXIT_FAILED;
}

int interrupted(const std::string &name) {
  printLine(name + ": interrupted");
  return EXIT_INTERRUPTED;
}

/// The bytes this process may use: the machine's memory, or less under a
/// limit on its address space.
double memoryAvailable() {
  // Multiplied as doubles, so that pages times page size cannot overflow an integer type.
  double bytes = static_cast<double>(sysconf(_SC_PHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGE_SIZE));
  struct rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    bytes = std::min(bytes, static_cast<double>(limit.rlim_cur));
  return bytes;
}

/// The picture's steps on the status line: the layout's share, then the
/// drawing's and the writing's, each as a step of its own.
class RenderProgress {
public:
  explicit RenderProgress(ProgressLine &progress) : progress(progress) {}

  // The callbacks of layout() and drawing() capture this, so the RenderProgress must outlive
  // whatever holds them. The step's name is sent only when it changes.
  LayoutProgress layout() {
    return [this](double done) {
      if (current != "laying out")
        progress.showStep(current = "laying out");
      // The share becomes whole thousandths, as progress() counts in integers: 0.25 is passed as
      // 250 of 1000.
      return progress.progress(static_cast<unsigned long long>(done * 1000), 1000);
    };
  }
  DrawingProgress drawing() {
    return [this](DrawingStage stage) {
      const char *name = stage == DrawingStage::DRAWING ? "drawing" : "writing the picture";
      if (current != name)
        progress.showStep(current = name);
      // No share is known here; the call still refreshes the line and brings back whether to go
      // on.
      return progress.progress(0, 0);
    };
  }

private:
  ProgressLine &progress;
  std::string current;
};

/// Draws the graph into the output; the exit status.
int drawInto(const ReadGraph &read, const RenderOptions &options, PictureFormat format, OutputFile &target,
             ProgressLine &progress) {
  // Declared before withProgress, whose layout callback points to it, and so destroyed after it.
  RenderProgress steps(progress);
  RenderOptions withProgress = options;
  withProgress.layout.progress = steps.layout();
  Scene scene;
  std::string why;
  progress.start(nullptr);
  const SceneBuilt built = buildScene(*read.graph, withProgress, scene, why);
  for (const std::string &note : scene.notes)
    std::fprintf(stderr, "%s: note: %s\n", read.shownName.c_str(), note.c_str());
  if (built == SceneBuilt::FAILED) {
    progress.finish();
    return failed(read.shownName + ": " + why);
  }
  // The flag is asked as well, for a press that came after the layout's last call of progress(),
  // when the scene may be complete.
  if (built == SceneBuilt::STOPPED || CtrlC::pressed()) {
    progress.finish();
    return interrupted(target.shownName());
  }
  // The stream is given the Ctrl-C test too, so a write that waits can be given up between two
  // progress calls.
  DescriptorStream out(target.descriptor(), &CtrlC::pressed);
  const bool drawn = drawScene(scene, format, out, why, steps.drawing());
  progress.finish();
  // Cairo and fontconfig keep their font caches until the process ends;
  // they are let go here so that a leak check sees only the tool's own.
  cairo_debug_reset_static_data();
  // Comes after Cairo's reset, because Cairo's font caches can hold fontconfig objects.
  FcFini();
  // A write broken off by Ctrl-C fails with EINTR: that is the interrupt.
  if (!drawn && !CtrlC::pressed()) {
    // Flushes what is still buffered, so that a write error shows in failure(). Such an error is
    // reported in place of why, being the cause of the failed drawing.
    out.finish();
    if (out.failure() != 0)
      return writeFailed(target.shownName(), out.failure());
    return failed(target.shownName() + ": " + why);
  }
  // An interrupted drawing arrives here too, even with drawn false: finishOutput sees the press
  // and answers before it commits anything.
  return finishOutput(out, target);
}

} // namespace

// Splits at the first x: "800x600" gives the sides "800" and "600", while in "800x600x2" the
// second side is "600x2" and is refused. Width may already be set when height fails, so use
// neither after false.
bool parsePictureSize(const std::string &text, unsigned int &width, unsigned int &height) {
  const std::size_t cross = text.find_first_of("xX");
  return cross != std::string::npos && parseSide(text.substr(0, cross), width) &&
         parseSide(text.substr(cross + 1), height);
}

// The options are bound to request's fields and written when the command line is parsed, so
// request must still exist then.
CLI::App *addRenderCommand(CLI::App &app, RenderRequest &request) {
  CLI::App *render = app.add_subcommand(
      "render", "Import FILE and draw the graph from its view properties (viewLayout, viewSize, "
                "viewColor, viewLabel) as a PNG or SVG picture; a graph without positions is laid out "
                "first (as vmrb layout does)");
  render->add_option("FILE", request.file, "The graph file, - for standard input")->type_name("")->required();
  render->add_option("-o,--output", request.output, "The picture to write, OUT.png or OUT.svg")
      ->type_name("OUT")
      ->required();
  render->add_option("--graph", request.graphId, "Draw the subgraph of this id (default: the root, 0)")
      ->type_name("ID");
  // The default is only text for the help: without --size, request.size stays empty and the
  // RenderOptions keep their own sides. The validator answers an empty string to accept a value
  // and a message to refuse it.
  render
      ->add_option("--size", request.size,
                   "The picture's width and height in pixels, each 1 to " +
                       std::to_string(MAX_PICTURE_SIDE))
      ->type_name("WxH")
      ->default_str("800x800")
      ->check(CLI::Validator(
          [](std::string &text) {
            unsigned int w, h;
            return parsePictureSize(text, w, h) ? std::string()
                                                : "'" + text + "' is no size WxH of 1 to " +
                                                      std::to_string(MAX_PICTURE_SIDE) + " pixels a side";
          },
          "WxH"));
  // The option itself is kept because labels is false both when nothing was said and after
  // --no-labels; its count tells the two apart.
  request.labelsOption =
      render->add_flag("--labels,!--no-labels", request.labels,
                       "Draw the nodes' labels (default: for graphs of up to " +
                           std::to_string(LABELLED_BY_DEFAULT) +
                           " nodes); a label that would overlap a bigger node's is left out");
  render
      ->add_option("--label", request.labelProperty,
                   "Label the nodes with this property's values (implies --labels; default: the first "
                   "of viewLabel, label, name and the GraphML ids that gives a node a label)")
      ->type_name("PROP");
  render
      ->add_option("--color-by", request.colourProperty,
                   "Colour the nodes by this property's values, with a legend: reals on a colour map "
                   "with a colour bar, other values from a palette of ten (default: viewColor)")
      ->type_name("PROP");
  render->add_option("--seed", request.seed, "The seed of a computed layout (default 0)")->type_name("N");
  return render;
}

// layoutComputed adds the layout's share to the estimate and chooses the wording of the refusal. A
// need equal to what is available still passes.
bool fitsInMemory(const ReadGraph &read, bool layoutComputed) {
  const double nodes = read.graph->numberOfNodes(), edges = read.graph->numberOfEdges();
  const double needed = bytesToDraw(nodes, edges, layoutComputed), available = memoryAvailable();
  if (needed <= available)
    return true;
  std::fprintf(stderr, "%s: %s nodes and %s edges need about %s of memory to %s, more than the %s this process has\n",
               read.shownName.c_str(), formatCount(nodes).c_str(), formatCount(edges).c_str(),
               formatBytes(needed).c_str(), layoutComputed ? "lay out and draw" : "draw",
               formatBytes(available).c_str());
  return false;
}

bool readGraph(const std::string &file, const ToolSettings &settings, unsigned int graphId,
               ProgressLine &progress, ReadGraph &read) {
  readInput(read.input, file, settings, progress);
  // After a failed read there is no root: graphOfId then answers null without a second message,
  // and the exit code set by readInput stands. The graph belongs to read.input, so read must
  // outlive its use.
  read.graph = graphOfId(read.input, graphId);
  read.shownName = read.input.input.shownName();
  return read.graph != nullptr;
}

int runRender(const RenderRequest &request, const ToolSettings &settings) {
  PictureFormat format;
  if (endsWith(request.output, ".png"))
    format = PictureFormat::PNG;
  else if (endsWith(request.output, ".svg"))
    format = PictureFormat::SVG;
  else
    return failed(request.output + ": no picture format: the name must end in .png or .svg");
  RenderOptions options;
  // The result needs no test, as the option's validator has already accepted the text.
  if (!request.size.empty())
    parsePictureSize(request.size, options.width, options.height);
  // Records whether the user chose at all, so that the default by graph size applies only
  // otherwise. --no-labels gives labelsSaid true and labels false; --label makes both true, even
  // beside --no-labels.
  options.labelsSaid = !request.labelProperty.empty() ||
                       (request.labelsOption != nullptr && request.labelsOption->count() > 0);
  options.labels = !request.labelProperty.empty() || request.labels;
  options.labelProperty = request.labelProperty;
  options.colourProperty = request.colourProperty;
  options.layout.seed = request.seed;

  // The output is checked before a long import; a Ctrl-C from here on
  // leaves no temporary file behind, however often it is pressed.
  const CtrlC::Scope held;
  OutputFile target;
  if (!target.open(request.output))
    return failed(target.failure());
  // Declared after target, so it is destroyed first: the path is withdrawn before the output
  // object goes.
  const RemovedOnSecondCtrlC removal(target.temporaryPath());
  ProgressLine progress;
  try {
    ReadGraph read;
    if (!readGraph(request.file, settings, request.graphId, progress, read))
      return read.input.exitCode;
    // The drawing alone is checked first, so hasLayout looks only at a graph that passes; the
    // second check adds the layout's memory when positions are missing.
    if (!fitsInMemory(read, false) || !fitsInMemory(read, !hasLayout(*read.graph)))
      return EXIT_FAILED;
    if (read.graph->numberOfNodes() == 0)
      printLine(read.shownName + ": note: the graph has no node: the picture is empty");
    return drawInto(read, options, format, target, progress);
  } catch (const std::bad_alloc &) {
    // By now the graph and scene have been released by unwinding, and a fixed text needs no string
    // to be built.
    std::fputs("vmrb: out of memory while reading, laying out and drawing the graph\n", stderr);
    return EXIT_FAILED;
  }
}

} // namespace vmr
