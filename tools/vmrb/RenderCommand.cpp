#include "RenderCommand.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <vemra/DescriptorStream.h>
#include <vemra/Graph.h>
#include <vemra/OutputFile.h>

#include "CtrlC.h"
#include "ProgressLine.h"
#include "ToolRuns.h"

namespace vmr {

namespace {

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
  printLine(line);
  return EXIT_FAILED;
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

int runRender(const RenderRequest &request, const ToolSettings &settings) {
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
  const CtrlC::Scope held;
  OutputFile target;
  if (!target.open(request.output))
    return failed(target.failure());
  ProgressLine progress;
  ReadInput read;
  readInput(read, request.file, settings, progress);
  if (!read.run.graph)
    return read.exitCode;
  const Graph *root = read.run.graph.get();
  const Graph *graph = request.graphId == 0 ? root : root->descendantGraph(request.graphId);
  if (graph == nullptr)
    return failed(read.input.shownName() + ": no graph of id " + std::to_string(request.graphId) +
                  " (the file's graphs are listed by vmrb info)");

  const Scene scene = buildScene(*graph, options);
  if (CtrlC::pressed()) {
    printLine(target.shownName() + ": interrupted");
    return EXIT_INTERRUPTED;
  }
  DescriptorStream out(target.descriptor(), &CtrlC::pressed);
  std::string why;
  const bool drawn = drawScene(scene, format, out, why);
  // Cairo and fontconfig keep their font caches until the process ends;
  // they are let go here so that a leak check sees only the tool's own.
  cairo_debug_reset_static_data();
  FcFini();
  if (!drawn && !CtrlC::pressed()) {
    out.finish();
    if (out.failure() != 0)
      return writeFailed(target.shownName(), out.failure());
    return failed(target.shownName() + ": " + why);
  }
  return finishOutput(out, target);
}

} // namespace vmr
