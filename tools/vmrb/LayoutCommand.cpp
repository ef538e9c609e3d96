/*
 * Runs one command from its options to its exit status: read a graph, lay it out, write it to a
 * target. addLayoutCommand ties the options to a LayoutRequest, which runLayout consumes once
 * parsing is done. runLayout works from the cheapest check to the dearest step: it picks the
 * exporter and opens the target before it reads, checks memory, computes and writes. Each stage
 * either goes on or returns the exit status at once, so the write is reached only when layOut
 * answers EXIT_OK.
 */
#include "LayoutCommand.h"

#include <cstdio>
#include <cstring>
#include <new>

#include <vemra/OutputFile.h>
#include <vemra/PluginRunner.h>

#include "CtrlC.h"
#include "GraphLayout.h"
#include "ProgressLine.h"
#include "RenderCommand.h"

namespace vmr {

namespace {

int failed(const std::string &line) {
  printLine(line);
  return EXIT_FAILED;
}

int interrupted(const std::string &name) {
  printLine(name + ": interrupted");
  return EXIT_INTERRUPTED;
}

/// Lays the graph out into its view properties; the exit status, EXIT_OK
/// when it went on (computed or kept).
int layOut(ReadGraph &read, const LayoutRequest &request, ProgressLine &progress) {
  LayoutOptions options;
  options.seed = request.seed;
  // The share done is scaled to thousandths, as progress() takes whole units: 0.25 becomes 250 of
  // 1000 and shows as 25%. The answer turns false after Ctrl-C, which asks the layout to stop.
  options.progress = [&progress](double done) {
    return progress.progress(static_cast<unsigned long long>(done * 1000), 1000);
  };
  // start() clears the step text, so the step is named after it. No graph is watched.
  progress.start(nullptr);
  progress.showStep("laying out");
  std::string why;
  const LayoutStored stored = storeLayout(*read.graph, options, request.force, why);
  // The line is cleared before the outcome is reported, so that a message does not land behind the
  // progress text.
  progress.finish();
  switch (stored) {
  case LayoutStored::Kept:
    std::fprintf(stderr, "%s: note: graph %u has a layout, kept (--force computes a new one)\n",
                 read.shownName.c_str(), request.graphId);
    return EXIT_OK;
  case LayoutStored::Computed:
    return EXIT_OK;
  case LayoutStored::Stopped:
    return interrupted(read.shownName);
  // Leaves the switch for the return below, the one place that uses the reason in why.
  case LayoutStored::Failed:
    break;
  }
  return failed(read.shownName + ": " + why);
}

} // namespace

// The options keep references to the fields of request, so it must outlive the parsing of app.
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

int runLayout(const LayoutRequest &request, const ToolSettings &asked) {
  // A copy, so that this command's own --to can override the general setting; an empty --to leaves
  // that setting as it was.
  ToolSettings settings = asked;
  if (!request.to.empty())
    settings.to = request.to;
  // What can be known before reading is checked first; from here to the
  // end a Ctrl-C is caught and leaves no temporary file.
  const CtrlC::Scope held;
  RunOptions writing;
  writing.format = settings.to;
  writing.name = request.output;
  std::string noExporter;
  if (chooseExporter(writing, noExporter).empty())
    return failed((request.output == "-" ? "standard output" : request.output) + ": " + noExporter);
  OutputFile target;
  if (!target.open(request.output))
    return failed(target.failure());
  const RemovedOnSecondCtrlC removal(target.temporaryPath());
  ProgressLine progress;
  try {
    // Lives inside the try block, so unwinding frees the graph before the handler below reports
    // the lack of memory.
    ReadGraph read;
    if (!readGraph(request.input, settings, request.graphId, progress, read))
      return read.input.exitCode;
    if (!fitsInMemory(read, true))
      return EXIT_FAILED;
    const int status = layOut(read, request, progress);
    // A layout that was kept also counts as EXIT_OK, so the file is still written then.
    if (status != EXIT_OK)
      return status;
    return writeGraph(*read.input.run.graph, target, settings, progress);
  } catch (const std::bad_alloc &) {
    // A fixed text rather than failed(), whose std::string argument might need memory that has
    // just run out.
    std::fputs("vmrb: out of memory while reading and laying out the graph\n", stderr);
    return EXIT_FAILED;
  }
}

} // namespace vmr
