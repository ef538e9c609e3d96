#include "RenderCommand.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include "FileOutput.h"
#include <vemra/Graph.h>
#include "Importer.h"
#include "InputFile.h"
#include "OutputFile.h"
#include "TerminalProgress.h"

namespace vmr {

namespace {

const int RENDER_OK = 0;
const int RENDER_FAILED = 1;
const int RENDER_INTERRUPTED = 130;

bool endsWith(const std::string &name, const char *suffix) {
  const std::size_t length = std::strlen(suffix);
  return name.size() >= length && strcasecmp(name.c_str() + name.size() - length, suffix) == 0;
}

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
  std::fprintf(stderr, "%s\n", line.c_str());
  return RENDER_FAILED;
}

} // namespace

bool parsePictureSize(const std::string &text, unsigned int &width, unsigned int &height) {
  const std::size_t cross = text.find_first_of("xX");
  return cross != std::string::npos && parseSide(text.substr(0, cross), width) &&
         parseSide(text.substr(cross + 1), height);
}

CLI::App *addRenderCommand(CLI::App &app, RenderRequest &request) {
  CLI::App *render = app.add_subcommand(
      "render", "Import FILE and draw the graph from its view properties (viewLayout, viewSize, "
                "viewColor, viewLabel) as a PNG or SVG picture; a graph without positions gets a "
                "force-directed layout");
  render->add_option("FILE", request.file, "The graph file, - for standard input")->type_name("")->required();
  render->add_option("-o,--output", request.output, "The picture to write, OUT.png or OUT.svg")
      ->type_name("OUT")
      ->required();
  render->add_option("--graph", request.graphId, "Draw the subgraph of this id (default: the root, 0)")
      ->type_name("ID");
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
  request.labelsOption =
      render->add_flag("--labels,!--no-labels", request.labels,
                       "Draw the nodes' viewLabel values (default: for graphs of up to " +
                           std::to_string(LABELLED_BY_DEFAULT) + " nodes)");
  return render;
}

int runRender(const RenderRequest &request, const std::string &from) {
  PictureFormat format;
  if (endsWith(request.output, ".png"))
    format = PictureFormat::PNG;
  else if (endsWith(request.output, ".svg"))
    format = PictureFormat::SVG;
  else
    return failed(request.output + ": no picture format: the name must end in .png or .svg");
  RenderOptions options;
  if (!request.size.empty())
    parsePictureSize(request.size, options.width, options.height);
  options.labelsSaid = request.labelsOption != nullptr && request.labelsOption->count() > 0;
  options.labels = request.labels;

  // The output is checked before a long import; a Ctrl-C from here on
  // leaves no temporary file behind.
  const HeldCtrlC held;
  OutputFile target;
  if (!target.open(request.output))
    return failed(target.failure());
  TerminalProgress progress;
  InputFile input;
  progress.start(nullptr);
  const bool opened = input.open(request.file, progress);
  progress.finish();
  if (!opened) {
    std::fprintf(stderr, "%s\n", input.failure().c_str());
    return input.interrupted() ? RENDER_INTERRUPTED : RENDER_FAILED;
  }
  const ImportResult result = importFile(input, importExtension(request.file, from), progress);
  if (!result.diagnostics.empty())
    std::fputs(result.diagnostics.c_str(), stderr);
  if (!result.graph) {
    std::fprintf(stderr, "%s\n", result.failure.c_str());
    return result.interrupted ? RENDER_INTERRUPTED : RENDER_FAILED;
  }
  const Graph *graph = request.graphId == 0 ? result.graph.get() : result.graph->descendantGraph(request.graphId);
  if (graph == nullptr)
    return failed(input.shownName() + ": no graph of id " + std::to_string(request.graphId) +
                  " (the file's graphs are listed by vmrb info)");

  const Scene scene = buildScene(*graph, options);
  if (TerminalProgress::interruptPending()) {
    std::fprintf(stderr, "%s: interrupted\n", target.shownName().c_str());
    return RENDER_INTERRUPTED;
  }
  FileOutput out(target.descriptor(), &TerminalProgress::interruptPending);
  std::string why;
  const bool drawn = drawScene(scene, format, out, why);
  // Cairo and fontconfig keep their font caches until the process ends;
  // they are let go here so that a leak check sees only the tool's own.
  cairo_debug_reset_static_data();
  FcFini();
  const bool flushed = out.finish();
  if (!flushed && out.failure() != 0)
    return failed(target.shownName() + ": cannot write: " + std::strerror(out.failure()));
  if (!drawn)
    return failed(target.shownName() + ": " + why);
  if (!target.commit(&TerminalProgress::interruptPending)) {
    std::fprintf(stderr, "%s\n", target.failure().c_str());
    return TerminalProgress::interruptPending() ? RENDER_INTERRUPTED : RENDER_FAILED;
  }
  return RENDER_OK;
}

} // namespace vmr
