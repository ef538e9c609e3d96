// render_probe: what `vmrb render` does with a graph file once it is read,
// timed step by step; and the benchmark's input without a stored layout.
//
//   render_probe time PLUGIN_DIR FILE.vmrb [WIDTHxHEIGHT]
//       builds the scene and draws the PNG, first with the file's own
//       layout, then with the layout cleared so that one is computed;
//       prints key=value lines, seconds of wall time
//   render_probe strip PLUGIN_DIR IN.vmrb OUT.vmrb
//       writes IN with every node of viewLayout on one spot: a graph that
//       has no layout, which `vmrb render` lays out itself

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <vemra/Graph.h>
#include <vemra/LayoutProperty.h>
#include <vemra/PluginFolder.h>
#include <vemra/PluginRunner.h>
#include "RenderCommand.h"
#include "Renderer.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Builds and draws the scene; false when either fails.
bool drawOnce(const vmr::Graph &graph, const vmr::RenderOptions &options, const char *prefix) {
  auto start = std::chrono::steady_clock::now();
  vmr::Scene scene;
  std::string why;
  if (vmr::buildScene(graph, options, scene, why) != vmr::SceneBuilt::BUILT) {
    std::fprintf(stderr, "render_probe: %s\n", why.c_str());
    return false;
  }
  const double sceneSeconds = secondsSince(start);
  start = std::chrono::steady_clock::now();
  std::ostringstream png;
  if (!vmr::drawScene(scene, vmr::PictureFormat::PNG, png, why)) {
    std::fprintf(stderr, "render_probe: %s\n", why.c_str());
    return false;
  }
  const double drawSeconds = secondsSince(start);
  std::printf("%s_layout_computed=%d\n", prefix, scene.layoutComputed ? 1 : 0);
  std::printf("%s_layout_seconds=%.3f\n", prefix, scene.layoutSeconds);
  std::printf("%s_scene_seconds=%.3f\n", prefix, sceneSeconds);
  std::printf("%s_draw_seconds=%.3f\n", prefix, drawSeconds);
  std::printf("%s_png_bytes=%zu\n", prefix, png.str().size());
  return true;
}

/// Every node on one spot: the renderer lays the graph out itself.
void clearLayout(vmr::Graph &graph) {
  auto *layout = dynamic_cast<vmr::LayoutProperty *>(graph.findProperty("viewLayout"));
  if (layout != nullptr)
    layout->setAllNodeValue(vmr::Coord(0, 0, 0));
}

} // namespace

int main(int argc, char **argv) {
  const bool timing = argc >= 4 && std::strcmp(argv[1], "time") == 0;
  const bool stripping = argc == 5 && std::strcmp(argv[1], "strip") == 0;
  if (!timing && !stripping) {
    std::fprintf(stderr, "usage: render_probe time PLUGIN_DIR FILE.vmrb [WIDTHxHEIGHT]\n"
                         "       render_probe strip PLUGIN_DIR IN.vmrb OUT.vmrb\n");
    return 2;
  }
  vmr::RenderOptions options;
  options.width = options.height = 2000;
  if (timing && argc > 4 && !vmr::parsePictureSize(argv[4], options.width, options.height)) {
    std::fprintf(stderr, "render_probe: %s is no size WxH\n", argv[4]);
    return 2;
  }
  vmr::PluginFolder plugins;
  if (!plugins.load(argv[2])) {
    std::fprintf(stderr, "render_probe: %s\n", plugins.failure().c_str());
    return 1;
  }
  auto start = std::chrono::steady_clock::now();
  vmr::RunOptions reading;
  reading.format = "vmrb";
  vmr::RunResult result = vmr::importFile(argv[3], reading);
  if (!result.graph) {
    std::fprintf(stderr, "%s: %s\n", argv[3], result.failureText().c_str());
    return 1;
  }
  if (stripping) {
    clearLayout(*result.graph);
    std::ofstream out(argv[4], std::ios::binary);
    vmr::RunOptions writing;
    writing.format = "vmrb";
    const vmr::RunResult exported = vmr::exportGraph(*result.graph, out, writing);
    out.close();
    if (!exported.succeeded || !out) {
      std::fprintf(stderr, "render_probe: %s\n", exported.succeeded ? "cannot write" : exported.reason.c_str());
      return 1;
    }
    return 0;
  }
  std::printf("import_seconds=%.3f\n", secondsSince(start));
  if (!drawOnce(*result.graph, options, "with"))
    return 1;
  clearLayout(*result.graph);
  return drawOnce(*result.graph, options, "without") ? 0 : 1;
}
