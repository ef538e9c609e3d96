#ifndef VMRB_TOOL_RENDERCOMMAND_H
#define VMRB_TOOL_RENDERCOMMAND_H

#include <cstdint>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include <vemra/Graph.h>
#include "Renderer.h"

namespace vmr {

class TerminalProgress;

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
const unsigned int MAX_PICTURE_SIDE = 16384;

/// Imports the file (as a file of extension `from` when given), draws the
/// graph asked for and writes the picture whole to the output. Returns the
/// tool's exit status; says why on standard error when it fails.
int runRender(const RenderRequest &request, const std::string &from);

// What render and layout share.

/// The exit statuses of the tool.
const int TOOL_OK = 0;
const int TOOL_FAILED = 1;
const int TOOL_INTERRUPTED = 130;

/// The file a second Ctrl-C removes while this lives (none for "").
class RemovedOnSecondCtrlC {
public:
  explicit RemovedOnSecondCtrlC(const std::string &path);
  ~RemovedOnSecondCtrlC();
  RemovedOnSecondCtrlC(const RemovedOnSecondCtrlC &) = delete;
  RemovedOnSecondCtrlC &operator=(const RemovedOnSecondCtrlC &) = delete;
};

/// A graph file read whole for a command, and the graph of it asked for.
struct ReadGraph {
  std::unique_ptr<Graph> root;
  Graph *graph = nullptr;
  std::string shownName;
};

/// Reads the file and finds the graph of the id in it. On failure says why
/// on standard error and gives the exit status (130 for Ctrl-C) in status.
bool readGraph(const std::string &file, const std::string &from, unsigned int graphId, TerminalProgress &progress,
               ReadGraph &read, int &status);

/// Refuses, with one line on standard error, a graph too large to lay out
/// and draw in this machine's memory (or the process's limit), before
/// anything is allocated for it.
bool fitsInMemory(const ReadGraph &read, bool layoutComputed);

} // namespace vmr

#endif
