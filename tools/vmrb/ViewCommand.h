#ifndef VMRB_TOOL_VIEWCOMMAND_H
#define VMRB_TOOL_VIEWCOMMAND_H

#include <string>

#include <CLI/CLI.hpp>

#include "ToolRuns.h"

namespace vmr {

/// What `vmrb view` was asked to show.
struct ViewRequest {
  std::string file;
  unsigned int graphId = 0;
  int port = 0;
  bool noBrowser = false;
  std::string bind = "127.0.0.1";
  CLI::Option *bindOption = nullptr;
};

/// Adds the view command and its options to the tool.
CLI::App *addViewCommand(CLI::App &app, ViewRequest &request);

/// Imports the file as the settings say, serves the
/// graph asked for and its page on the loopback address until Ctrl-C (or
/// SIGTERM), printing the page's link with its access token on standard
/// output and opening it in the user's browser when a display is known.
/// Returns the tool's exit status: 0 when the server was stopped (the way a
/// viewer ends), 130 when Ctrl-C stopped the import, 1 when the file could
/// not be read or the address not had.
int runView(const ViewRequest &request, const ToolSettings &settings);

} // namespace vmr

#endif
