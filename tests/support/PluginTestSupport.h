#ifndef VMRB_TESTS_PLUGINTESTSUPPORT_H
#define VMRB_TESTS_PLUGINTESTSUPPORT_H

// What the tests of the format plug-ins share: a temporary folder of files,
// a plug-in run as a host makes one (through the registry, with the run's
// data set and a recording reporter), the tool run as a user runs it, and
// the ids an iterator yields.

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <vemra/DataSet.h>
#include <vemra/ExportModule.h>
#include <vemra/Graph.h>
#include <vemra/ImportModule.h>
#include <vemra/Iterator.h>
#include <vemra/PluginContext.h>
#include <vemra/PluginLister.h>
#include <vemra/ProgressReporter.h>
#include <vemra/RunRecord.h>

namespace plugintest {

/// A folder under /tmp, removed with what it holds.
class TempDir {
public:
  TempDir() {
    char pattern[] = "/tmp/vmrb-plugin-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  /// Writes the file name with content; its path.
  std::string file(const std::string &name, const std::string &content) const {
    const std::string at = path + "/" + name;
    std::ofstream(at, std::ios::binary) << content;
    return at;
  }
  std::string read(const std::string &name) const {
    std::ifstream in(path + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  /// The names the folder holds, sorted, without those starting with a dot.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    DIR *dir = opendir(path.c_str());
    while (dirent *entry = readdir(dir))
      if (entry->d_name[0] != '.')
        found.push_back(entry->d_name);
    closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
  }

  std::string path;
};

/// An import as a host runs it: the importer of the extension, given the
/// file's name in the run's data set and a reporter that keeps what it is
/// told.
struct PluginRun {
  explicit PluginRun(std::string extension) : extension(std::move(extension)) {}

  std::string extension;
  std::unique_ptr<vmr::Graph> graph{vmr::newGraph()};
  vmr::DataSet parameters;
  vmr::RecordingProgressReporter progress;

  /// Imports path with the importer of the run's extension.
  bool importFile(const std::string &path) { return importFile(path, extension); }
  bool importFile(const std::string &path, const std::string &extension) {
    parameters.set(vmr::run::FILE_NAME, path);
    vmr::AlgorithmContext context(graph.get(), &parameters, &progress);
    const std::string name = vmr::PluginLister::importPluginForExtension(extension);
    std::unique_ptr<vmr::Plugin> plugin(vmr::PluginLister::createPlugin(name, &context));
    auto *importer = dynamic_cast<vmr::ImportModule *>(plugin.get());
    return importer != nullptr && importer->importGraph();
  }
  /// The reason the import left, "" without one.
  std::string reason() const {
    std::string text;
    parameters.get(vmr::run::IMPORT_ERROR_REASON, text);
    return text;
  }
};

/// Runs the exporter of the extension on graph with the parameters.
inline bool exportTo(const std::string &extension, vmr::Graph &graph, vmr::DataSet &parameters,
                     std::ostream &out) {
  vmr::AlgorithmContext context(&graph, &parameters, nullptr);
  std::unique_ptr<vmr::Plugin> plugin(
      vmr::PluginLister::createPlugin(vmr::PluginLister::exportPluginForExtension(extension), &context));
  return dynamic_cast<vmr::ExportModule &>(*plugin).exportGraph(out);
}

#ifdef VMRB_TOOL
/// Runs the tool; its exit status, standard output and standard error.
struct ToolRun {
  int status = -1;
  std::string out, err;
};

/// The tool with arguments (quoted by the caller as the shell wants them);
/// its outputs are kept in dir under names names() leaves out.
inline ToolRun runTool(const std::string &arguments, const TempDir &dir) {
  ToolRun run;
  const std::string outFile = dir.path + "/.stdout", errFile = dir.path + "/.stderr";
  const std::string command = std::string("'") + VMRB_TOOL + "' " + arguments + " >'" + outFile +
                              "' 2>'" + errFile + "'";
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream o(outFile), e(errFile);
  std::stringstream os, es;
  os << o.rdbuf();
  es << e.rdbuf();
  run.out = os.str();
  run.err = es.str();
  return run;
}
#endif

/// The ids the iterator yields, in order; the iterator is deleted.
template <typename T>
std::vector<unsigned int> idsOf(vmr::Iterator<T> *it) {
  std::vector<unsigned int> ids;
  while (it->hasNext())
    ids.push_back(it->next().id);
  delete it;
  return ids;
}

} // namespace plugintest

#endif
