#include "ViewCommand.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "CtrlC.h"
#include "GraphServer.h"
#include "ProgressLine.h"
#include "RenderCommand.h"
#include "ViewAssets.h"
#include "ViewData.h"
#include <vemra/Graph.h>

extern char **environ;

namespace vmr {

namespace {

int failed(const std::string &line) {
  printLine(line);
  return EXIT_FAILED;
}

/// Whether a program of this name is on PATH.
bool onPath(const char *program) {
  const char *path = std::getenv("PATH");
  if (path == nullptr)
    return false;
  const std::string all = path;
  std::size_t at = 0;
  while (at <= all.size()) {
    std::size_t end = all.find(':', at);
    if (end == std::string::npos)
      end = all.size();
    const std::string dir = end > at ? all.substr(at, end - at) : ".";
    if (access((dir + "/" + program).c_str(), X_OK) == 0)
      return true;
    at = end + 1;
  }
  return false;
}

/// Opens url with xdg-open when there is a display to show a browser on.
/// The child gets the usual signals back and no terminal output; a thread
/// reaps it.
void openBrowser(const std::string &url) {
  const char *x = std::getenv("DISPLAY"), *wayland = std::getenv("WAYLAND_DISPLAY");
  if (((x == nullptr || *x == '\0') && (wayland == nullptr || *wayland == '\0')) || !onPath("xdg-open"))
    return;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_init(&actions);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string program = "xdg-open";
  std::string argument = url;
  char *argv[] = {&program[0], &argument[0], nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, "xdg-open", &actions, &attributes, argv, environ) == 0)
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
}

/// The link printed: the address listened on, or the loopback's when that
/// is every address.
std::string pageLink(const std::string &bind, int port, const std::string &token) {
  std::string host = bind;
  if (bind == "0.0.0.0" || bind == "::" || bind.empty())
    host = "127.0.0.1";
  else if (bind.find(':') != std::string::npos)
    host = "[" + bind + "]";
  return "http://" + host + ":" + std::to_string(port) + "/?token=" + token;
}

/// Serves until SIGINT or SIGTERM. Both are blocked in every thread (the
/// server's threads inherit the mask) and taken by one thread with
/// sigwait, which then stops the server: nothing runs in a signal handler.
void serveUntilSignalled(GraphServer &server, const sigset_t &stopping) {
  std::atomic<bool> served{false};
  std::thread waiter([&] {
    int signal = 0;
    sigwait(&stopping, &signal);
    // A signal that came before serve() began would find nothing to stop:
    // stop again until serve() has returned.
    while (!served.load()) {
      server.stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  server.serve();
  served.store(true);
  // serve() may also end on its own (the socket failed): wake the waiter.
  pthread_kill(waiter.native_handle(), SIGTERM);
  waiter.join();
}

} // namespace

CLI::App *addViewCommand(CLI::App &app, ViewRequest &request) {
  CLI::App *view = app.add_subcommand(
      "view", "Import FILE and explore it in the web browser: serves the graph and its page on "
              "127.0.0.1 until Ctrl-C, printing the page's link (which holds an access token)");
  view->add_option("FILE", request.file, "The graph file, - for standard input")->type_name("")->required();
  view->add_option("--graph", request.graphId, "Show the subgraph of this id (default: the root, 0)")
      ->type_name("ID");
  view->add_option("--port", request.port, "Listen on this port (default: a free one)")
      ->type_name("N")
      ->check(CLI::Range(0, 65535));
  view->add_flag("--no-browser", request.noBrowser, "Only print the link; do not open a browser");
  request.bindOption =
      view->add_option("--bind", request.bind,
                       "Listen on this address instead of 127.0.0.1 (others who reach it and have "
                       "the link can see the graph)")
          ->type_name("ADDR");
  return view;
}

int runView(const ViewRequest &request, const ToolSettings &settings) {
  ReadGraph read;
  ViewData data;
  {
    // Ctrl-C ends the import and the layout, which may take a while.
    const CtrlC::Scope held;
    ProgressLine progress;
    if (!readGraph(request.file, settings, request.graphId, progress, read))
      return read.input.exitCode;
    progress.start(nullptr);
    progress.showStep("laying out");
    data = makeViewData(*read.graph, read.shownName, [&progress](double done) {
      return progress.progress(static_cast<unsigned long long>(done * 1000), 1000);
    });
    progress.finish();
    if (data.stopped || CtrlC::pressed()) {
      printLine(read.shownName + ": interrupted");
      return EXIT_INTERRUPTED;
    }
  }
  if (!PAGE_BUILT)
    std::fprintf(stderr, "vmrb: warning: this vmrb was built without the viewer's page (Node.js and "
                         "npm were missing); the page served says how to build it\n");

  const std::string token = newAccessToken();
  if (token.empty())
    return failed("vmrb: cannot read the system's random source for the access token");
  // Blocked before the server makes its threads, so that they inherit it.
  sigset_t stopping;
  sigemptyset(&stopping);
  sigaddset(&stopping, SIGINT);
  sigaddset(&stopping, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopping, nullptr);

  GraphServer server(data, token);
  std::string why;
  if (!server.listen(request.bind, request.port, why))
    return failed("vmrb: " + why);
  if (!isLoopbackAddress(request.bind))
    std::fprintf(stderr, "vmrb: warning: listening on %s, not only on this machine's loopback: "
                         "whoever reaches that address and has the link can see the graph\n",
                 request.bind.c_str());
  const std::string link = pageLink(request.bind, server.port(), token);
  std::fprintf(stderr, "%s: %u nodes, %u edges%s; the page is at the link below. Press Ctrl-C to stop.\n",
               read.shownName.c_str(), data.nodeCount, data.edgeCount,
               data.layoutComputed ? " (laid out: the file has no positions)" : "");
  std::fprintf(stdout, "%s\n", link.c_str());
  std::fflush(stdout);
  if (!request.noBrowser)
    openBrowser(link);
  serveUntilSignalled(server, stopping);
  std::fprintf(stderr, "vmrb: stopped serving %s\n", read.shownName.c_str());
  return EXIT_OK;
}

} // namespace vmr
