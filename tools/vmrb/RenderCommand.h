#ifndef VMRB_TOOL_RENDERCOMMAND_H
#define VMRB_TOOL_RENDERCOMMAND_H

#include <cstdint>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include <vemra/Graph.h>
#include "Renderer.h"
#include "ToolRuns.h"

namespace vmr {

class ProgressLine;

/// What `vmrb render` was asked to draw.
struct RenderRequest {
  std::string file;
  std::string output;
  unsigned int graphId = 0;
  std::string size;
  bool labels = false;
  CLI::Option *labelsOption = nullptr;
  std::string labelProperty;
  std::string colourProperty;
  std::uint64_t seed = 0;
};

/// Adds the render command and its options to the tool.
CLI::App *addRenderCommand(CLI::App &app, RenderRequest &request);

/// "WxH" as a picture size: both between 1 and MAX_PICTURE_SIDE. False when
/// it is not one.
bool parsePictureSize(const std::string &text, unsigned int &width, unsigned int &height);

/// Imports the file as the settings say, draws the graph asked for and
/// writes the picture whole to the output. Returns the tool's exit status;
/// says why on standard error when it fails.
int runRender(const RenderRequest &request, const ToolSettings &settings);

// What render and layout share.

/// A graph file read whole for a command, and the graph of it asked for.
struct ReadGraph {
  ReadInput input;
  Graph *graph = nullptr;
  std::string shownName;
};

/// Reads the file and finds the graph of the id in it. On failure says why
/// on standard error; read.input.exitCode is the exit status then.
bool readGraph(const std::string &file, const ToolSettings &settings, unsigned int graphId,
               ProgressLine &progress, ReadGraph &read);

/// Refuses, with one line on standard error, a graph too large to lay out
/// and draw in this machine's memory (or the process's limit), before
/// anything is allocated for it.
bool fitsInMemory(const ReadGraph &read, bool layoutComputed);

} // namespace vmr

#endif
