// vmrb: the command-line host. Loads the plug-in libraries of a folder as the
// application does, imports a graph file through the registry and shows it.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "DefaultPaths.h"
#include "Importer.h"
#include "InfoPrinter.h"
#include "JsonDumper.h"
#include "PluginLoader.h"
#include "PluginPrinter.h"
#include "TerminalProgress.h"
#include "Vemra.h"

namespace {

enum ExitCode {
  EXIT_OK = 0,
  EXIT_UNREADABLE = 1,
  EXIT_USAGE = 2,
  EXIT_INTERRUPTED = 130  // what shells report for a program ended by Ctrl-C
};

/// Writes the finished output in one go; false, with a message, when that
/// fails (a full disk, a closed pipe).
bool writeOutput(const std::string &text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0)
    return true;
  std::fprintf(stderr, "vmrb: cannot write the output: %s\n", std::strerror(errno));
  return false;
}

int finish(const std::string &text) { return writeOutput(text) ? EXIT_OK : EXIT_UNREADABLE; }

struct Settings {
  std::string pluginDir;
  std::string bitmapDir;
  bool bitmapDirGiven = false;
};

/// Loads the plug-ins; the reasons of what did not load go to standard error
/// as warnings, since a command may still work without them.
bool loadPlugins(vmr::PluginLoader &loader, const Settings &settings) {
  std::string reason;
  const bool loaded = loader.loadFolder(settings.pluginDir, reason);
  if (!loaded)
    std::fprintf(stderr, "vmrb: warning: cannot read the plug-in folder %s\n", reason.c_str());
  for (const std::string &failure : loader.failures())
    std::fprintf(stderr, "vmrb: warning: plug-in library not loaded: %s\n", failure.c_str());
  return loaded;
}

/// Imports path; on failure prints why and sets the exit code.
vmr::ImportResult importOrReport(const std::string &path, int &exitCode) {
  vmr::TerminalProgress progress;
  vmr::ImportResult result = vmr::importFile(path, progress);
  if (!result.diagnostics.empty())
    std::fputs(result.diagnostics.c_str(), stderr);
  if (!result.graph) {
    std::fprintf(stderr, "%s\n", result.failure.c_str());
    exitCode = result.interrupted ? EXIT_INTERRUPTED : EXIT_UNREADABLE;
  }
  return result;
}

int runInfo(const std::string &path) {
  int exitCode = EXIT_OK;
  const vmr::ImportResult result = importOrReport(path, exitCode);
  return result.graph ? finish(vmr::infoText(path, result)) : exitCode;
}

int runDump(const std::string &path) {
  int exitCode = EXIT_OK;
  const vmr::ImportResult result = importOrReport(path, exitCode);
  return result.graph ? finish(vmr::jsonDocument(*result.graph)) : exitCode;
}

int runCheck(const std::string &path) {
  int exitCode = EXIT_OK;
  const vmr::ImportResult result = importOrReport(path, exitCode);
  return result.graph ? finish("OK: " + vmr::countsText(*result.graph) + "\n") : exitCode;
}

int runPlugins(const vmr::PluginLoader &loader, bool folderRead) {
  const int status = finish(vmr::pluginsText(loader));
  return folderRead ? status : EXIT_UNREADABLE;
}

/// The options of the whole tool, given to the tool and to every command
/// alike, so that they may stand before or after the command and each
/// command's --help lists them.
void addCommonOptions(CLI::App &app, Settings &settings, std::vector<CLI::Option *> &bitmapOptions) {
  app.add_option("--plugin-dir", settings.pluginDir, "Folder of the plug-in libraries to load")
      ->type_name("DIR")
      ->capture_default_str();
  CLI::Option *bitmap =
      app.add_option("--bitmap-dir", settings.bitmapDir,
                     "Folder of the host's bitmaps, put in place of \"VemraBitmapDir/\" in "
                     "texture and font paths, exactly as given")
          ->type_name("DIR");
  bitmap->default_str(vmr::VemraBitmapDir);
  bitmapOptions.push_back(bitmap);
}

int usageError(const CLI::App &app, const CLI::ParseError &error, int argc) {
  // A parse "error" may be the request for help, which CLI11 answers itself.
  if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success))
    return app.exit(error);
  if (argc <= 1) {
    std::cerr << app.help();
    return EXIT_USAGE;
  }
  // CLI11 takes an unknown command for a stray argument and only misses the
  // command; name the word the user typed instead.
  const std::vector<std::string> stray = app.remaining();
  if (app.get_subcommands().empty() && !stray.empty())
    std::cerr << "vmrb: unknown command '" << stray.front() << "'";
  else
    std::cerr << "vmrb: " << error.what();
  std::cerr << "\nRun 'vmrb --help' for usage.\n";
  return EXIT_USAGE;
}

} // namespace

int main(int argc, char **argv) {
  CLI::App app("Shows, checks and dumps Vemra graph files (VMRB) through the import "
               "plug-ins of a plug-in folder, as the Vemra application reads them.",
               "vmrb");
  app.require_subcommand(1);

  Settings settings;
  settings.pluginDir = vmr::defaultPluginDir();
  std::vector<CLI::Option *> bitmapOptions;
  addCommonOptions(app, settings, bitmapOptions);

  std::string infoFile = vmr::defaultSampleFile();
  CLI::App *info = app.add_subcommand(
      "info", "Import FILE and show its counts, subgraphs, properties, attributes and read speed");
  info->add_option("FILE", infoFile, "The graph file (default: the bundled sample)")
      ->type_name("")
      ->capture_default_str();

  bool json = false;
  std::string dumpFile;
  CLI::App *dump = app.add_subcommand("dump", "Import FILE and write the whole graph to standard output");
  dump->add_flag("--json", json, "As one JSON document")->required();
  dump->add_option("FILE", dumpFile, "The graph file")->type_name("")->required();

  std::string checkFile;
  CLI::App *check = app.add_subcommand(
      "check", "Import FILE and say OK with its counts, or where and why it cannot be read");
  check->add_option("FILE", checkFile, "The graph file")->type_name("")->required();

  CLI::App *plugins = app.add_subcommand("plugins", "List the plug-ins of the plug-in folder");

  for (CLI::App *command : {info, dump, check, plugins})
    addCommonOptions(*command, settings, bitmapOptions);

  app.footer("Exit status: 0 success, 1 the file could not be read, 2 usage error, 130 stopped by Ctrl-C.");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError &error) {
    return usageError(app, error, argc);
  }

  for (const CLI::Option *option : bitmapOptions)
    settings.bitmapDirGiven = settings.bitmapDirGiven || option->count() > 0;
  if (settings.bitmapDirGiven)
    vmr::VemraBitmapDir = settings.bitmapDir;

  // Declared before every graph: the plug-ins' code must stay loaded until
  // the last object they made is gone.
  vmr::PluginLoader loader;
  const bool folderRead = loadPlugins(loader, settings);

  if (info->parsed())
    return runInfo(infoFile);
  if (dump->parsed())
    return runDump(dumpFile);
  if (check->parsed())
    return runCheck(checkFile);
  if (plugins->parsed())
    return runPlugins(loader, folderRead);
  return EXIT_USAGE;
}
