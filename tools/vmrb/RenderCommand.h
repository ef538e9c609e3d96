#ifndef VMRB_TOOL_RENDERCOMMAND_H
#define VMRB_TOOL_RENDERCOMMAND_H

#include <string>

#include <CLI/CLI.hpp>

#include "Renderer.h"
#include "ToolRuns.h"

namespace vmr {

/// What `vmrb render` was asked to draw.
struct RenderRequest {
  std::string file;
  std::string output;
  unsigned int graphId = 0;
  std::string size;
  bool labels = false;
  CLI::Option *labelsOption = nullptr;
};

/// Adds the render command and its options to the tool.
CLI::App *addRenderCommand(CLI::App &app, RenderRequest &request);

/// "WxH" as a picture size: both between 1 and MAX_PICTURE_SIDE. False when
/// it is not one.
bool parsePictureSize(const std::string &text, unsigned int &width, unsigned int &height);
const unsigned int MAX_PICTURE_SIDE = 16384;

/// Imports the file as the settings say, draws the graph asked for and
/// writes the picture whole to the output. Returns the tool's exit status;
/// says why on standard error when it fails.
int runRender(const RenderRequest &request, const ToolSettings &settings);

} // namespace vmr

#endif
