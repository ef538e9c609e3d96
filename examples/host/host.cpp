// A small host of the Vemra plug-ins: loads every plug-in library of a
// folder, imports the graph file named on the command line through the
// importer registered for its extension, and prints its counts, or where and
// why the file could not be read. Every step is checked.
//
//   vemra-host [--plugin-dir DIR] FILE

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <vemra/DataSet.h>
#include <vemra/Graph.h>
#include <vemra/ImportModule.h>
#include <vemra/Log.h>
#include <vemra/PluginContext.h>
#include <vemra/PluginLister.h>
#include <vemra/ProgressReporter.h>

namespace {

/// The libraries stay loaded while this lives; everything a plug-in made
/// must be gone before it is.
class LoadedLibraries {
public:
  ~LoadedLibraries() {
    for (auto it = handles.rbegin(); it != handles.rend(); ++it)
      dlclose(*it);
  }
  /// Opens every "*.so" of dir; false when the folder cannot be read.
  bool loadFolder(const std::string &dir) {
    DIR *folder = opendir(dir.c_str());
    if (folder == nullptr)
      return false;
    std::vector<std::string> names;
    while (const dirent *entry = readdir(folder)) {
      const std::string name = entry->d_name;
      if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0)
        names.push_back(name);
    }
    closedir(folder);
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
      const std::string path = dir + "/" + name;
      if (void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
        handles.push_back(handle);
      else
        std::cerr << "vemra-host: warning: " << dlerror() << "\n";
    }
    return true;
  }
  std::size_t count() const { return handles.size(); }

private:
  std::vector<void *> handles;
};

std::string extensionOf(const std::string &path) {
  const std::string::size_type slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string::size_type dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? "" : name.substr(dot + 1);
}

/// Whether the file can be opened for reading; errno says why not.
bool openable(const std::string &path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0)
    return false;
  if (S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    return false;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  close(fd);
  return true;
}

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

  // The importer would say "byte 0: unreadable: ..." of a file it cannot
  // open; the system's own words are plainer.
  if (!openable(file))
    return fail(file + ": " + std::strerror(errno));

  LoadedLibraries libraries;
  if (!libraries.loadFolder(pluginDir) || libraries.count() == 0)
    return fail("no plug-in library loaded from " + pluginDir);
  const std::string importer = vmr::PluginLister::importPluginForExtension(extensionOf(file));
  if (importer.empty())
    return fail(file + ": no import plug-in reads this kind of file");

  // The graph is declared after the libraries: it goes first, while the
  // plug-in code that made its properties is still loaded.
  std::unique_ptr<vmr::Graph> graph(vmr::newGraph());
  vmr::DataSet run;
  run.set("file::filename", file);
  vmr::SilentProgressReporter progress;
  vmr::AlgorithmContext context(graph.get(), &run, &progress);
  std::unique_ptr<vmr::Plugin> plugin(vmr::PluginLister::createPlugin(importer, &context));
  auto *module = dynamic_cast<vmr::ImportModule *>(plugin.get());
  if (module == nullptr)
    return fail("the plug-in \"" + importer + "\" is not an importer");
  // The importer also writes its failure to the host's error stream: that
  // line is taken here, so that the failure is said once, in the host's
  // words; anything else the plug-in wrote is shown after the run.
  bool imported = false;
  std::string pluginSaid;
  {
    const vmr::LogCapture errors(vmr::LogCapture::ERRORS);
    imported = module->importGraph();
    pluginSaid = errors.text();
  }
  if (!imported) {
    // A failed import leaves the graph partly filled: it is dropped, never shown.
    std::int64_t offset = 0;
    std::string reason;
    run.get("import::error::offset", offset);
    run.get("import::error::reason", reason);
    if (reason.empty())
      reason = progress.errorMessage().empty() ? "the file could not be read" : progress.errorMessage();
    return fail(file + ": byte " + std::to_string(offset) + ": " + reason);
  }
  std::cerr << pluginSaid;
  plugin.reset();
  std::cout << file << ": " << graph->numberOfNodes() << " nodes, " << graph->numberOfEdges()
            << " edges, read by \"" << importer << "\"\n";
  return 0;
}
