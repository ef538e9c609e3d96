// vmrb: the command-line host. Loads the plug-in libraries of a folder as the
// application does, imports a graph file through the registry and shows,
// checks, dumps or converts it.

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "DefaultPaths.h"
#include "InfoPrinter.h"
#include "JsonDumper.h"
#include "LayoutCommand.h"
#include "PluginPrinter.h"
#include "ProgressLine.h"
#include "RenderCommand.h"
#include "ToolRuns.h"
#include "ToolWarnings.h"
#include <vemra/DescriptorStream.h>
#include <vemra/OutputFile.h>
#include <vemra/PluginFolder.h>
#include <vemra/PluginRunner.h>
#include "ViewCommand.h"

namespace {

/// What the tool is doing, for the one line said when memory runs out; a
/// fixed text, since saying it must not need memory.
const char *activity = "starting";

using vmr::EXIT_FAILED;
using vmr::EXIT_INTERRUPTED;
using vmr::EXIT_OK;
using vmr::EXIT_USAGE;
using Settings = vmr::ToolSettings;

const char *const STANDARD_OUTPUT = "standard output";

int finishStandardOutput(vmr::DescriptorStream &out) {
  return out.finish() ? EXIT_OK : vmr::writeFailed(STANDARD_OUTPUT, out.failure());
}

/// Loads the plug-ins. A library that does not load is a warning, since a
/// command may still work without it; a folder that cannot be read, or holds
/// no plug-in at all, fails the run: no file could be read or written, and
/// the folder, not the file, is what to fix.
bool loadPlugins(vmr::PluginFolder &folder, const Settings &settings) {
  const bool loaded = folder.load(settings.pluginDir);
  for (const std::string &warning : folder.warnings())
    std::fprintf(stderr, "vmrb: warning: %s\n", warning.c_str());
  if (!loaded)
    std::fprintf(stderr, "vmrb: %s %s (the folder is set with --plugin-dir)\n",
                 folder.unreadable() ? "cannot read the plug-in folder" : "the plug-in folder",
                 folder.failure().c_str());
  return loaded;
}

/// Imports the input named name and writes what write(out, read) makes of
/// it to standard output as it goes.
template <typename Write>
int importAndWrite(const std::string &name, const Settings &settings, Write write) {
  vmr::ProgressLine progress;
  vmr::ReadInput read;
  activity = "importing";
  vmr::readInput(read, name, settings, progress);
  if (!read.run.graph)
    return read.exitCode;
  activity = "writing the output";
  vmr::DescriptorStream out(STDOUT_FILENO);
  write(out, read);
  return finishStandardOutput(out);
}

int runInfo(const std::string &name, const Settings &settings) {
  return importAndWrite(name, settings, [](std::ostream &out, const vmr::ReadInput &read) {
    vmr::writeInfo(out, read.input.shownName(), read.run, read.input.size());
  });
}

int runDump(const std::string &name, const Settings &settings, vmr::JsonValues values) {
  return importAndWrite(name, settings, [values](std::ostream &out, const vmr::ReadInput &read) {
    vmr::writeJson(out, *read.run.graph, values);
  });
}

/// The verdict on one file, on standard output: "FILE: OK: counts", or
/// where and why it fails, then the importer's notes.
int checkOne(const std::string &name, const Settings &settings, std::FILE *verdicts) {
  vmr::ProgressLine progress;
  vmr::ReadInput read;
  activity = "importing";
  vmr::readInput(read, name, settings, progress, verdicts);
  const vmr::RunResult &result = read.run;
  if (!result.graph)
    return read.exitCode;
  const std::string shown = read.input.shownName();
  const unsigned long long size = read.input.size();
  int exitCode = EXIT_OK;
  // Only the importer knows where its last record ended.
  if (result.endKnown && result.endOffset < size) {
    const bool vmrbFile = result.plugin == "VMRB Import";
    const unsigned long long extra = size - result.endOffset;
    std::fprintf(verdicts, "%s: byte %llu: trailing bytes: %llu %s after %s\n", shown.c_str(),
                 result.endOffset, extra, extra == 1 ? "byte" : "bytes",
                 vmrbFile ? "the last attribute record" : "the end of the graph");
    exitCode = EXIT_FAILED;
  } else {
    std::fprintf(verdicts, "%s: OK: %s\n", shown.c_str(), vmr::countsText(*result.graph).c_str());
  }
  for (const std::string &note : result.notes)
    std::fprintf(verdicts, "%s: note: %s\n", shown.c_str(), note.c_str());
  return exitCode;
}

int runCheck(const std::vector<std::string> &names, const Settings &settings) {
  int exitCode = EXIT_OK;
  for (const std::string &name : names) {
    const int verdict = checkOne(name, settings, stdout);
    // Each verdict is out before the next file is read: a long run shows
    // how far it has come.
    if (std::fflush(stdout) != 0)
      return vmr::writeFailed(STANDARD_OUTPUT, errno);
    if (verdict == EXIT_INTERRUPTED)
      return verdict;
    if (verdict != EXIT_OK)
      exitCode = verdict;
  }
  return exitCode;
}

int runConvert(const std::string &in, const std::string &out, const Settings &settings) {
  // What can be known before reading is checked first: a conversion that
  // cannot be written fails before a long import.
  // From here to the end a Ctrl-C is caught, also between reading and
  // writing: a temporary file must not stay behind.
  const vmr::CtrlC::Scope held;
  vmr::RunOptions asked;
  asked.format = settings.to;
  asked.name = out;
  std::string noExporter;
  if (vmr::chooseExporter(asked, noExporter).empty()) {
    vmr::printLine((out == "-" ? STANDARD_OUTPUT : out) + std::string(": ") + noExporter);
    return EXIT_FAILED;
  }
  vmr::OutputFile target;
  if (!target.open(out)) {
    vmr::printLine(target.failure());
    return EXIT_FAILED;
  }
  const vmr::RemovedOnSecondCtrlC removal(target.temporaryPath());
  vmr::ProgressLine progress;
  vmr::ReadInput read;
  activity = "importing";
  vmr::readInput(read, in, settings, progress);
  if (!read.run.graph)
    return read.exitCode;
  activity = "exporting";
  return vmr::writeGraph(*read.run.graph, target, settings, progress);
}

int runPlugins(const vmr::PluginFolder &folder) {
  activity = "writing the output";
  vmr::DescriptorStream out(STDOUT_FILENO);
  out << vmr::pluginsText(folder);
  return finishStandardOutput(out);
}

/// The options of the whole tool, given to the tool and to every command
/// alike, so that they may stand before or after the command and each
/// command's --help lists them.
void addCommonOptions(CLI::App &app, Settings &settings) {
  app.add_option("--plugin-dir", settings.pluginDir, "Folder of the plug-in libraries to load")
      ->type_name("DIR")
      ->capture_default_str();
  app.add_option("--bitmap-dir", settings.bitmapDir,
                 "Folder of the host's bitmaps, put in place of \"VemraBitmapDir/\" in "
                 "texture and font paths, exactly as given")
      ->type_name("DIR")
      ->capture_default_str();
}

void addFromOption(CLI::App &command, Settings &settings) {
  command
      .add_option("--from", settings.from,
                  "Read the input as a file with this extension (default: the name's own; "
                  "for - or a name without one: vmrb)")
      ->type_name("EXT");
}

/// The options of CSV tables, for the commands that read or write them.
void addTableOptions(CLI::App &command, Settings &settings) {
  command
      .add_option("--delimiter", settings.delimiter,
                  "CSV tables: the field delimiter, one of , ; tab (default: ,)")
      ->type_name("CHAR")
      ->check(CLI::Validator(
          [](std::string &given) {
            return given == "," || given == ";" || given == "tab" || given == "\t"
                       ? std::string()
                       : "one of , ; tab, not '" + given + "'";
          },
          "", "delimiter"));
  command.add_flag("--no-header", settings.noHeader,
                   "CSV tables: the tables have no header row (on export: none is written)");
}

/// The first argument that nothing took, or "".
std::string firstStray(const CLI::App &app) {
  const std::vector<std::string> stray = app.remaining(true);
  return stray.empty() ? "" : stray.front();
}

int usageError(const CLI::App &app, const CLI::ParseError &error, int argc) {
  // A parse "error" may be the request for help or the version, which
  // CLI11 answers itself.
  if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success))
    return app.exit(error);
  if (argc <= 1) {
    std::cerr << app.help();
    return EXIT_USAGE;
  }
  // CLI11 takes an unknown command for a stray argument and only misses the
  // command; name the word the user typed instead, and an unknown option as
  // an option.
  const std::string stray = firstStray(app);
  const bool isExtras = dynamic_cast<const CLI::ExtrasError *>(&error) != nullptr;
  if (isExtras && stray.size() > 1 && stray[0] == '-')
    std::cerr << "vmrb: unknown option '" << stray << "'";
  else if (app.get_subcommands().empty() && !stray.empty())
    std::cerr << "vmrb: unknown command '" << stray << "'";
  else if (isExtras && !stray.empty())
    std::cerr << "vmrb: unexpected argument '" << stray << "'";
  else
    std::cerr << "vmrb: " << error.what();
  std::cerr << "\nRun 'vmrb --help' for usage.\n";
  return EXIT_USAGE;
}

} // namespace

int main(int argc, char **argv) {
  // A closed pipe is seen as a failed write (EPIPE), not a signal.
  std::signal(SIGPIPE, SIG_IGN);

  CLI::App app("Shows, checks, dumps and converts Vemra graph files (VMRB) through the "
               "plug-ins of a plug-in folder, as the Vemra application reads and writes them.",
               "vmrb");
  app.require_subcommand(1);
  app.set_version_flag("--version", "vmrb " VMRB_TOOL_VERSION, "Print the version and exit");

  Settings settings;
  settings.pluginDir = vmr::defaultPluginDir();
  settings.bitmapDir = vmr::defaultBitmapDir();
  addCommonOptions(app, settings);

  std::string infoFile = vmr::defaultSampleFile();
  CLI::App *info = app.add_subcommand(
      "info", "Import FILE and show its counts, subgraphs, properties, attributes and read speed");
  info->add_option("FILE", infoFile, "The graph file, - for standard input (default: the bundled sample)")
      ->type_name("")
      ->capture_default_str();
  addFromOption(*info, settings);

  bool json = false;
  bool textValues = false;
  std::string dumpFile;
  CLI::App *dump = app.add_subcommand("dump", "Import FILE and write the whole graph to standard output");
  // Not marked required: CLI11 would then report a missing --json before an
  // unknown option such as --yaml, which is the actual mistake.
  CLI::Option *jsonFlag = dump->add_flag("--json", json, "As one JSON document (required)");
  dump->add_flag("--text", textValues,
                 "Write every value as a string in its type's text form instead of as a JSON "
                 "value of its type");
  dump->add_option("FILE", dumpFile, "The graph file, - for standard input")->type_name("")->required();
  addFromOption(*dump, settings);

  std::vector<std::string> checkFiles;
  CLI::App *check = app.add_subcommand(
      "check", "Import each FILE and say on standard output, one line a file, OK with its counts "
               "or where and why it cannot be read");
  check->add_option("FILE", checkFiles, "The graph files, - for standard input")
      ->type_name("")
      ->required();
  addFromOption(*check, settings);

  std::string convertIn, convertOut;
  CLI::App *convert = app.add_subcommand(
      "convert", "Import IN and write it to OUT with the export plug-in for OUT's extension; OUT "
                 "is replaced only once written whole");
  convert->add_option("IN", convertIn, "The graph file to read, - for standard input")
      ->type_name("")
      ->required();
  convert->add_option("OUT", convertOut, "The file to write, - for standard output")
      ->type_name("")
      ->required();
  addFromOption(*convert, settings);
  convert
      ->add_option("--to", settings.to,
                   "Write a file of this extension (default: OUT's own; for - or a name without "
                   "one: vmrb)")
      ->type_name("EXT");

  CLI::App *plugins = app.add_subcommand("plugins", "List the plug-ins of the plug-in folder");

  vmr::RenderRequest renderRequest;
  CLI::App *render = vmr::addRenderCommand(app, renderRequest);
  addFromOption(*render, settings);
  addCommonOptions(*render, settings);

  vmr::LayoutRequest layoutRequest;
  CLI::App *layout = vmr::addLayoutCommand(app, layoutRequest);
  addFromOption(*layout, settings);
  addCommonOptions(*layout, settings);

  vmr::ViewRequest viewRequest;
  CLI::App *view = vmr::addViewCommand(app, viewRequest);
  addFromOption(*view, settings);
  addCommonOptions(*view, settings);

  for (CLI::App *command : {info, dump, check, convert, plugins})
    addCommonOptions(*command, settings);
  for (CLI::App *command : {info, dump, check, convert, render, layout, view})
    addTableOptions(*command, settings);

  app.footer("Exit status: 0 success, 1 a file could not be read or written, 2 usage error, "
             "130 stopped by Ctrl-C.");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError &error) {
    return usageError(app, error, argc);
  }

  settings.gatherFormatOptions();

  if (dump->parsed() && jsonFlag->count() == 0) {
    std::cerr << "vmrb: --json is required\nRun 'vmrb --help' for usage.\n";
    return EXIT_USAGE;
  }

  // The host's warnings (a plug-in registered twice, ...) in the tool's style.
  const vmr::ToolWarnings warnings;
  try {
    // Declared before every graph: the plug-ins' code must stay loaded until
    // the last object they made is gone.
    vmr::PluginFolder folder;
    activity = "loading the plug-ins";
    if (!loadPlugins(folder, settings))
      return EXIT_FAILED;

    if (info->parsed())
      return runInfo(infoFile, settings);
    if (dump->parsed())
      return runDump(dumpFile, settings,
                     textValues ? vmr::JsonValues::TEXT : vmr::JsonValues::TYPED);
    if (check->parsed())
      return runCheck(checkFiles, settings);
    if (convert->parsed())
      return runConvert(convertIn, convertOut, settings);
    if (render->parsed())
      return vmr::runRender(renderRequest, settings);
    if (layout->parsed())
      return vmr::runLayout(layoutRequest, settings);
    if (plugins->parsed())
      return runPlugins(folder);
    if (view->parsed())
      return vmr::runView(viewRequest, settings);
    return EXIT_USAGE;
  } catch (const std::bad_alloc &) {
    // Whatever was being built has been released on the way here, so the
    // line can be written; a half-written output file is gone with it.
    std::fprintf(stderr, "vmrb: out of memory while %s\n", activity);
    return EXIT_FAILED;
  }
}
