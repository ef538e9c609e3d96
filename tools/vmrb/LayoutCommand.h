#ifndef VMRB_TOOL_LAYOUTCOMMAND_H
#define VMRB_TOOL_LAYOUTCOMMAND_H

#include <cstdint>
#include <string>

#include <CLI/CLI.hpp>

#include "ToolRuns.h"

namespace vmr {

/// What `vmrb layout` was asked to do.
struct LayoutRequest {
  std::string input;
  std::string output;
  unsigned int graphId = 0;
  std::uint64_t seed = 0;
  bool force = false;
  std::string to;
};

/// Adds the layout command and its options to the tool.
CLI::App *addLayoutCommand(CLI::App &app, LayoutRequest &request);

/// Imports the input as the settings say, lays out
/// the graph asked for unless it has a layout (or always, with --force),
/// and writes the whole file to the output with the exporter for its
/// extension, replaced only once written whole. Returns the tool's exit
/// status; says why on standard error when it fails.
int runLayout(const LayoutRequest &request, const ToolSettings &settings);

} // namespace vmr

#endif
