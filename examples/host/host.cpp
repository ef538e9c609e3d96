// A small host of the Vemra plug-ins: loads the plug-in folder, imports the
// graph file named on the command line through the importer registered for
// its extension (or its first bytes), and prints its counts, or where and
// why the file could not be read.
//
//   vemra-host [--plugin-dir DIR] FILE

#include <iostream>
#include <string>

#include <vemra/Graph.h>
#include <vemra/PluginFolder.h>
#include <vemra/PluginRunner.h>

namespace {

int fail(const std::string &message) {
  std::cerr << "vemra-host: " << message << "\n";
  return 1;
}

int usage() {
  std::cerr << "usage: vemra-host [--plugin-dir DIR] FILE\n";
  return 2;
}

} // namespace

int main(int argc, char **argv) {
  std::string pluginDir = VEMRA_HOST_PLUGIN_DIR;
  std::string file;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--plugin-dir" && i + 1 < argc)
      pluginDir = argv[++i];
    else if (file.empty() && argument.compare(0, 1, "-") != 0)
      file = argument;
    else
      return usage();
  }
  if (file.empty())
    return usage();

  // The libraries stay loaded while the folder lives: the graph, whose
  // properties the plug-ins made, goes first.
  vmr::PluginFolder plugins;
  if (!plugins.load(pluginDir))
    return fail(plugins.failure());
  for (const std::string &warning : plugins.warnings())
    std::cerr << "vemra-host: warning: " << warning << "\n";

  const vmr::RunResult result = vmr::importFile(file, vmr::RunOptions());
  std::cerr << result.diagnostics;
  if (!result.succeeded)
    // A failed import hands out no graph: a partly read one is never shown.
    return fail(file + ": " + result.failureText());
  for (const std::string &note : result.notes)
    std::cerr << "vemra-host: note: " << note << "\n";
  std::cout << file << ": " << result.graph->numberOfNodes() << " nodes, " << result.graph->numberOfEdges()
            << " edges, read by \"" << result.plugin << "\"\n";
  return 0;
}
