// vmrb: the command-line host. Loads the plug-in libraries of a folder as the
// application does, imports a graph file through the registry and shows,
// checks, dumps or converts it.

#include <strings.h>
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
#include "Exporter.h"
#include "FileOutput.h"
#include "Importer.h"
#include "InfoPrinter.h"
#include "InputFile.h"
#include "JsonDumper.h"
#include "OutputFile.h"
#include <vemra/PluginLister.h>
#include "PluginLoader.h"
#include "PluginPrinter.h"
#include "RenderCommand.h"
#include "TerminalProgress.h"
#include "ToolWarnings.h"
#include "ViewCommand.h"
#include <vemra/Vemra.h>

namespace {

enum ExitCode {
  EXIT_OK = 0,
  EXIT_FAILED = 1,
  EXIT_USAGE = 2,
  EXIT_INTERRUPTED = 130  // what shells report for a program ended by Ctrl-C
};

const char *const DEFAULT_EXPORT_EXTENSION = "vmrb";

/// What the tool is doing, for the one line said when memory runs out; a
/// fixed text, since saying it must not need memory.
const char *activity = "starting";

struct Settings {
  std::string pluginDir;
  std::string bitmapDir;
  std::string from;
  std::string to;
};

int failedOrInterrupted(bool interrupted) { return interrupted ? EXIT_INTERRUPTED : EXIT_FAILED; }

/// Says why writing to name failed. A reader that went away (a closed pipe,
/// as with `| head`) chose to stop reading: that is no news to the user, so
/// it ends the tool quietly, still with status 1, since the output is not
/// whole.
int writeFailed(const std::string &name, int error) {
  if (error != EPIPE)
    std::fprintf(stderr, "%s: cannot write: %s\n", name.c_str(),
                 std::strerror(error != 0 ? error : EIO));
  return EXIT_FAILED;
}

const char *const STANDARD_OUTPUT = "standard output";

int finishStandardOutput(vmr::FileOutput &out) {
  return out.finish() ? EXIT_OK : writeFailed(STANDARD_OUTPUT, out.failure());
}

void printLine(const std::string &line) { std::fprintf(stderr, "%s\n", line.c_str()); }

/// Loads the plug-ins. A library that does not load is a warning, since a
/// command may still work without it; a folder that cannot be read, or holds
/// no plug-in at all, fails the run: no file could be read or written, and
/// the folder, not the file, is what to fix.
bool loadPlugins(vmr::PluginLoader &loader, const Settings &settings) {
  std::string reason;
  const bool loaded = loader.loadFolder(settings.pluginDir, reason);
  for (const std::string &failure : loader.failures())
    std::fprintf(stderr, "vmrb: warning: plug-in library not loaded: %s\n", failure.c_str());
  if (!loaded) {
    std::fprintf(stderr, "vmrb: cannot read the plug-in folder %s (the folder is set with --plugin-dir)\n",
                 reason.c_str());
    return false;
  }
  if (vmr::PluginLister::pluginNames().empty()) {
    std::fprintf(stderr, "vmrb: the plug-in folder %s holds no plug-in (the folder is set with --plugin-dir)\n",
                 settings.pluginDir.c_str());
    return false;
  }
  return true;
}

/// Makes the input named name readable, copying a stream, under the
/// progress reporter so that Ctrl-C stops a copy that waits on a pipe.
bool openInput(vmr::InputFile &input, const std::string &name, vmr::TerminalProgress &progress) {
  progress.start(nullptr);
  const bool opened = input.open(name, progress);
  progress.finish();
  return opened;
}

/// Reads the input named name into a graph. On failure the line saying why
/// goes to failures (standard error, or standard output for check) and
/// exitCode is set; the importer's other messages go to standard error.
vmr::ImportResult importInput(vmr::InputFile &input, const std::string &name,
                              const Settings &settings, vmr::TerminalProgress &progress,
                              std::FILE *failures, int &exitCode) {
  vmr::ImportResult result;
  activity = "reading the input";
  if (!openInput(input, name, progress)) {
    std::fprintf(input.interrupted() ? stderr : failures, "%s\n", input.failure().c_str());
    exitCode = failedOrInterrupted(input.interrupted());
    return result;
  }
  activity = "importing";
  result = vmr::importFile(input, vmr::importExtension(name, settings.from), progress);
  if (!result.diagnostics.empty())
    std::fputs(result.diagnostics.c_str(), stderr);
  if (!result.graph) {
    std::fprintf(result.interrupted ? stderr : failures, "%s\n", result.failure.c_str());
    exitCode = failedOrInterrupted(result.interrupted);
  }
  return result;
}

/// Imports the input named name and writes what write(out, input, result)
/// makes of it to standard output as it goes.
template <typename Write>
int importAndWrite(const std::string &name, const Settings &settings, Write write) {
  vmr::TerminalProgress progress;
  vmr::InputFile input;
  int exitCode = EXIT_OK;
  const vmr::ImportResult result = importInput(input, name, settings, progress, stderr, exitCode);
  if (!result.graph)
    return exitCode;
  activity = "writing the output";
  vmr::FileOutput out(STDOUT_FILENO);
  write(out, input, result);
  return finishStandardOutput(out);
}

int runInfo(const std::string &name, const Settings &settings) {
  return importAndWrite(name, settings,
                        [](std::ostream &out, const vmr::InputFile &input, const vmr::ImportResult &result) {
                          vmr::writeInfo(out, input.shownName(), result);
                        });
}

int runDump(const std::string &name, const Settings &settings, vmr::JsonValues values) {
  return importAndWrite(name, settings,
                        [values](std::ostream &out, const vmr::InputFile &, const vmr::ImportResult &result) {
                          vmr::writeJson(out, *result.graph, values);
                        });
}

/// The verdict on one file, on standard output: "FILE: OK: counts", or
/// where and why it fails, then the importer's notes.
int checkOne(const std::string &name, const Settings &settings, std::FILE *verdicts) {
  vmr::TerminalProgress progress;
  vmr::InputFile input;
  int exitCode = EXIT_OK;
  vmr::ImportResult result = importInput(input, name, settings, progress, verdicts, exitCode);
  if (!result.graph)
    return exitCode;
  const std::string shown = input.shownName();
  // Only the importer knows where its last record ended.
  if (result.endKnown && result.endOffset < input.size()) {
    const bool vmrbFile = strcasecmp(vmr::importExtension(name, settings.from).c_str(), "vmrb") == 0;
    std::fprintf(verdicts, "%s: byte %llu: trailing bytes: %llu bytes after %s\n", shown.c_str(),
                 result.endOffset, input.size() - result.endOffset,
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
      return writeFailed(STANDARD_OUTPUT, errno);
    if (verdict == EXIT_INTERRUPTED)
      return verdict;
    if (verdict != EXIT_OK)
      exitCode = verdict;
  }
  return exitCode;
}

/// The extension the output is written as: --to, else its name's, else vmrb.
std::string exportExtension(const std::string &name, const Settings &settings) {
  if (!settings.to.empty())
    return settings.to;
  const std::string own = name == "-" ? "" : vmr::extensionOf(name);
  return own.empty() ? DEFAULT_EXPORT_EXTENSION : own;
}

/// Writes the graph into target with the exporter and makes it the output.
int writeConverted(vmr::Graph &graph, const std::string &exporter, vmr::OutputFile &target,
                   vmr::TerminalProgress &progress) {
  activity = "exporting";
  vmr::FileOutput out(target.descriptor(), &vmr::TerminalProgress::interruptPending);
  const vmr::ExportResult exported =
      vmr::exportGraph(graph, exporter, out, target.shownName(), progress);
  if (!exported.diagnostics.empty())
    std::fputs(exported.diagnostics.c_str(), stderr);
  if (!exported.written) {
    // A failed write is the likelier cause of a failed export: say that.
    if (!exported.interrupted && out.failure() != 0)
      return writeFailed(target.shownName(), out.failure());
    printLine(exported.failure);
    return failedOrInterrupted(exported.interrupted);
  }
  const bool flushed = out.finish();
  if (vmr::TerminalProgress::interruptPending()) {
    printLine(target.shownName() + ": interrupted");
    return EXIT_INTERRUPTED;
  }
  if (!flushed)
    return writeFailed(target.shownName(), out.failure());
  if (!target.commit(&vmr::TerminalProgress::interruptPending)) {
    printLine(target.failure());
    return failedOrInterrupted(vmr::TerminalProgress::interruptPending());
  }
  return EXIT_OK;
}

/// Clears the file a second Ctrl-C would remove when the conversion ends.
class RemovedOnSecondInterrupt {
public:
  explicit RemovedOnSecondInterrupt(const std::string &path) {
    if (!path.empty())
      vmr::TerminalProgress::removeOnSecondInterrupt(path.c_str());
  }
  ~RemovedOnSecondInterrupt() { vmr::TerminalProgress::removeOnSecondInterrupt(nullptr); }
  RemovedOnSecondInterrupt(const RemovedOnSecondInterrupt &) = delete;
  RemovedOnSecondInterrupt &operator=(const RemovedOnSecondInterrupt &) = delete;
};

int runConvert(const std::string &in, const std::string &out, const Settings &settings) {
  // What can be known before reading is checked first: a conversion that
  // cannot be written fails before a long import.
  // From here to the end a Ctrl-C is caught, also between reading and
  // writing: a temporary file must not stay behind.
  const vmr::HeldCtrlC held;
  vmr::OutputFile target;
  const std::string toExtension = exportExtension(out, settings);
  const std::string exporter = vmr::exporterFor(toExtension);
  if (exporter.empty()) {
    printLine(vmr::noExporterLine(out == "-" ? STANDARD_OUTPUT : out, toExtension));
    return EXIT_FAILED;
  }
  if (!target.open(out)) {
    printLine(target.failure());
    return EXIT_FAILED;
  }
  const RemovedOnSecondInterrupt removal(target.temporaryPath());
  vmr::TerminalProgress progress;
  vmr::InputFile input;
  int exitCode = EXIT_OK;
  vmr::ImportResult result = importInput(input, in, settings, progress, stderr, exitCode);
  if (!result.graph)
    return exitCode;
  return writeConverted(*result.graph, exporter, target, progress);
}

int runPlugins(const vmr::PluginLoader &loader) {
  activity = "writing the output";
  vmr::FileOutput out(STDOUT_FILENO);
  out << vmr::pluginsText(loader);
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

  vmr::ViewRequest viewRequest;
  CLI::App *view = vmr::addViewCommand(app, viewRequest);
  addFromOption(*view, settings);
  addCommonOptions(*view, settings);

  for (CLI::App *command : {info, dump, check, convert, plugins})
    addCommonOptions(*command, settings);

  app.footer("Exit status: 0 success, 1 a file could not be read or written, 2 usage error, "
             "130 stopped by Ctrl-C.");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError &error) {
    return usageError(app, error, argc);
  }

  if (dump->parsed() && jsonFlag->count() == 0) {
    std::cerr << "vmrb: --json is required\nRun 'vmrb --help' for usage.\n";
    return EXIT_USAGE;
  }

  vmr::VemraBitmapDir = settings.bitmapDir;

  // The host's warnings (a plug-in registered twice, ...) in the tool's style.
  const vmr::ToolWarnings warnings;
  try {
    // Declared before every graph: the plug-ins' code must stay loaded until
    // the last object they made is gone.
    vmr::PluginLoader loader;
    activity = "loading the plug-ins";
    if (!loadPlugins(loader, settings))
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
      return vmr::runRender(renderRequest, settings.from);
    if (plugins->parsed())
      return runPlugins(loader);
    if (view->parsed())
      return vmr::runView(viewRequest, settings.from);
    return EXIT_USAGE;
  } catch (const std::bad_alloc &) {
    // Whatever was being built has been released on the way here, so the
    // line can be written; a half-written output file is gone with it.
    std::fprintf(stderr, "vmrb: out of memory while %s\n", activity);
    return EXIT_FAILED;
  }
}
