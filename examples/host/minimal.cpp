// The smallest program against the installed host library, built with
// pkg-config alone:
//
//   c++ minimal.cpp $(pkg-config --cflags --libs vemra-core) -o minimal

#include <iostream>
#include <string>
#include <vector>

#include <vemra/DataSet.h>
#include <vemra/Graph.h>

int main() {
  vmr::Graph *graph = vmr::newGraph();
  std::vector<vmr::node> added(3);
  graph->createNodes(3, added);
  graph->mutableAttributes().set("name", std::string("three nodes"));
  std::string name;
  graph->getAttributes().get("name", name);
  std::cout << name << ": " << graph->numberOfNodes() << " nodes\n";
  delete graph;
  return 0;
}
