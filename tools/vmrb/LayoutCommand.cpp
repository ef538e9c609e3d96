#include "LayoutCommand.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Exporter.h"
#include "FileOutput.h"
#include "GraphLayout.h"
#include "InputFile.h"
#include "OutputFile.h"
#include "RenderCommand.h"
#include "TerminalProgress.h"

namespace vmr {

namespace {

const char *const DEFAULT_EXTENSION = "vmrb";

int failed(const std::string &line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  return TOOL_FAILED;
}

int interrupted(const std::string &name) {
  std::fprintf(stderr, "%s: interrupted\n", name.c_str());
  return TOOL_INTERRUPTED;
}

/// The extension the output is written as: --to, else its name's, else vmrb.
std::string outputExtension(const LayoutRequest &request) {
  if (!request.to.empty())
    return request.to;
  const std::string own = request.output == "-" ? "" : extensionOf(request.output);
  return own.empty() ? DEFAULT_EXTENSION : own;
}

/// Lays the graph out into its view properties; the exit status, TOOL_OK
/// when it went on (computed or kept).
int layOut(ReadGraph &read, const LayoutRequest &request, TerminalProgress &progress) {
  LayoutOptions options;
  options.seed = request.seed;
  options.progress = [&progress](double done) {
    return progress.progress(static_cast<unsigned long long>(done * 1000), 1000);
  };
  progress.start(nullptr);
  progress.showStep("laying out");
  std::string why;
  const LayoutStored stored = storeLayout(*read.graph, options, request.force, why);
  progress.finish();
  switch (stored) {
  case LayoutStored::Kept:
    std::fprintf(stderr, "%s: note: graph %u has a layout, kept (--force computes a new one)\n",
                 read.shownName.c_str(), request.graphId);
    return TOOL_OK;
  case LayoutStored::Computed:
    return TOOL_OK;
  case LayoutStored::Stopped:
    return interrupted(read.shownName);
  case LayoutStored::Failed:
    break;
  }
  return failed(read.shownName + ": " + why);
}

/// Writes the whole hierarchy into target with the exporter and makes it
/// the output; the exit status.
int writeOut(Graph &root, const std::string &exporter, OutputFile &target, TerminalProgress &progress) {
  FileOutput out(target.descriptor(), &TerminalProgress::interruptPending);
  const ExportResult exported = exportGraph(root, exporter, out, target.shownName(), progress);
  if (!exported.diagnostics.empty())
    std::fputs(exported.diagnostics.c_str(), stderr);
  if (!exported.written) {
    if (exported.interrupted || TerminalProgress::interruptPending())
      return interrupted(target.shownName());
    if (out.failure() != 0)
      return failed(target.shownName() + ": cannot write: " + std::strerror(out.failure()));
    return failed(exported.failure);
  }
  const bool flushed = out.finish();
  if (TerminalProgress::interruptPending())
    return interrupted(target.shownName());
  if (!flushed)
    return failed(target.shownName() + ": cannot write: " + std::strerror(out.failure()));
  if (!target.commit(&TerminalProgress::interruptPending)) {
    if (TerminalProgress::interruptPending())
      return interrupted(target.shownName());
    return failed(target.failure());
  }
  return TOOL_OK;
}

} // namespace

CLI::App *addLayoutCommand(CLI::App &app, LayoutRequest &request) {
  CLI::App *layout = app.add_subcommand(
      "layout", "Import IN, lay the graph out into its viewLayout (and viewSize where it has none) and "
                "write the whole file to OUT with the export plug-in for OUT's extension; a graph that "
                "has a layout keeps it unless --force");
  layout->add_option("IN", request.input, "The graph file to read, - for standard input")
      ->type_name("")
      ->required();
  layout->add_option("OUT", request.output, "The file to write, - for standard output")->type_name("")->required();
  layout->add_option("--graph", request.graphId, "Lay out the subgraph of this id (default: the root, 0)")
      ->type_name("ID");
  layout->add_option("--seed", request.seed, "The seed: the same graph and seed give the same layout (default 0)")
      ->type_name("N");
  layout->add_flag("--force", request.force, "Compute a new layout even where the graph has one");
  layout
      ->add_option("--to", request.to,
                   "Write a file of this extension (default: OUT's own; for - or a name without one: vmrb)")
      ->type_name("EXT");
  return layout;
}

int runLayout(const LayoutRequest &request, const std::string &from) {
  // What can be known before reading is checked first; from here to the
  // end a Ctrl-C is caught and leaves no temporary file.
  const HeldCtrlC held;
  const std::string extension = outputExtension(request);
  const std::string exporter = exporterFor(extension);
  OutputFile target;
  if (exporter.empty())
    return failed(noExporterLine(request.output == "-" ? "standard output" : request.output, extension));
  if (!target.open(request.output))
    return failed(target.failure());
  const RemovedOnSecondCtrlC removal(target.temporaryPath());
  TerminalProgress progress;
  try {
    ReadGraph read;
    int status = TOOL_OK;
    if (!readGraph(request.input, from, request.graphId, progress, read, status))
      return status;
    if (!fitsInMemory(read, true))
      return TOOL_FAILED;
    status = layOut(read, request, progress);
    if (status != TOOL_OK)
      return status;
    return writeOut(*read.root, exporter, target, progress);
  } catch (const std::bad_alloc &) {
    std::fputs("vmrb: out of memory while reading and laying out the graph\n", stderr);
    return TOOL_FAILED;
  }
}

} // namespace vmr
