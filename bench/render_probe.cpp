// render_probe: times what `vmrb render` does with a graph file once it is
// read: building the scene and drawing the PNG, first with the file's own
// layout, then with the layout cleared so that the force-directed layout
// computes one.
//
//   render_probe PLUGIN_DIR FILE.vmrb [WIDTHxHEIGHT]
//
// Prints key=value lines, seconds of wall time.

#include <chrono>
#include <cstdio>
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

/// Builds and draws the scene; false when drawing fails.
bool drawOnce(const vmr::Graph &graph, const vmr::RenderOptions &options, const char *prefix) {
  auto start = std::chrono::steady_clock::now();
  const vmr::Scene scene = vmr::buildScene(graph, options);
  const double sceneSeconds = secondsSince(start);
  start = std::chrono::steady_clock::now();
  std::ostringstream png;
  std::string why;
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

} // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: render_probe PLUGIN_DIR FILE.vmrb [WIDTHxHEIGHT]\n");
    return 2;
  }
  vmr::RenderOptions options;
  options.width = options.height = 2000;
  if (argc > 3 && !vmr::parsePictureSize(argv[3], options.width, options.height)) {
    std::fprintf(stderr, "render_probe: %s is no size WxH\n", argv[3]);
    return 2;
  }
  vmr::PluginFolder plugins;
  if (!plugins.load(argv[1])) {
    std::fprintf(stderr, "render_probe: %s\n", plugins.failure().c_str());
    return 1;
  }
  auto start = std::chrono::steady_clock::now();
  vmr::RunResult result = vmr::importFile(argv[2], vmr::RunOptions());
  if (!result.graph) {
    std::fprintf(stderr, "%s: %s\n", argv[2], result.failureText().c_str());
    return 1;
  }
  std::printf("import_seconds=%.3f\n", secondsSince(start));
  if (!drawOnce(*result.graph, options, "with"))
    return 1;
  // Every node on one spot: the renderer lays the graph out itself.
  auto *layout = dynamic_cast<vmr::LayoutProperty *>(result.graph->findProperty("viewLayout"));
  if (layout != nullptr)
    layout->setAllNodeValue(vmr::Coord(0, 0, 0));
  return drawOnce(*result.graph, options, "without") ? 0 : 1;
}
