// CSV tables between our plug-ins and pandas, the client a data person has:
// pandas' read_csv of our tables gives our values, and our reader reads the
// tables pandas' to_csv writes, NaN and quoting included. Debian's
// /usr/bin/python3 with python3-pandas; skipped when either is missing.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <vemra/Graph.h>
#include <vemra/PropertyClasses.h>

#include "TableReader.h"
#include "TableWriter.h"
#include "TablesNames.h"

namespace {

// A full path, so that PATH does not decide which interpreter runs.
const char *const PYTHON = "/usr/bin/python3";

// Owns a fresh directory and deletes it with its content at the end of the scope. It must not be
// copied: the destructor of a copy would remove the directory under the original.
class TempDir {
public:
  TempDir() {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tables-clients-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
  std::string file(const std::string &name, const std::string &content) const {
    const std::string at = path + "/" + name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed out.
    std::ofstream(at, std::ios::binary) << content;
    return at;
  }
  std::string path;
};

bool pandasIsThere() {
  // A missing interpreter and a failed import both give a status other than 0, so one call covers
  // the two reasons to skip.
  return std::system((std::string(PYTHON) + " -c 'import pandas' >/dev/null 2>&1").c_str()) == 0;
}

/// Runs a Python script; its exit status and what it printed.
int runPython(const TempDir &dir, const std::string &script, std::string &output) {
  const std::string path = dir.file("client.py", script);
  const std::string log = dir.path + "/client.log";
  // The script finds the directory in sys.argv[1]. Errors go to the same log as normal output, so
  // a Python traceback reaches the test's failure message.
  const int raw = std::system((std::string(PYTHON) + " '" + path + "' '" + dir.path + "' >'" + log + "' 2>&1").c_str());
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  output = text.str();
  // std::system gives a wait status, not an exit code. A run that did not exit normally becomes
  // -1, which cannot be mistaken for the 0 of success.
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(TablesClients, PandasReadsOurValues) {
  if (!pandasIsThere())
    GTEST_SKIP() << PYTHON << " with pandas (Debian's python3-pandas) is not installed";
  std::unique_ptr<vmr::Graph> graph(vmr::newGraph());
  std::vector<vmr::node> nodes;
  graph->createNodes(4, nodes);
  std::vector<vmr::edge> edges;
  // A cycle over the first three nodes; the fourth has no edge, so only the node table can carry
  // it.
  graph->createEdges({{nodes[0], nodes[1]}, {nodes[1], nodes[2]}, {nodes[2], nodes[0]}}, edges);
  auto *ids = graph->getLocalProperty<vmr::StringProperty>(tables::ID_PROPERTY);
  // The last three names hold a comma, quotes and a line break, which a CSV field can carry only
  // in quotes. They are also the ends of edges, so the edge table has to quote them in the same
  // way.
  const char *names[] = {"ann", "bob, jr.", "zoë \"z\"", "line\nbreak"};
  auto *label = graph->getLocalProperty<vmr::StringProperty>("label");
  const char *labels[] = {"plain", "a,b", "quote \" inside", "multi\r\nline"};
  auto *age = graph->getLocalProperty<vmr::IntegerProperty>("age");
  auto *member = graph->getLocalProperty<vmr::BooleanProperty>("member");
  for (unsigned int n = 0; n < 4; ++n) {
    ids->setNodeValue(nodes[n], names[n]);
    label->setNodeValue(nodes[n], labels[n]);
    // Gives -2000000, -1000000, 0 and 1000000, the list the script expects.
    age->setNodeValue(nodes[n], int(n) * 1000000 - 2000000);
    member->setNodeValue(nodes[n], n % 2 == 1);
  }
  auto *weight = graph->getLocalProperty<vmr::DoubleProperty>("weight");
  weight->setEdgeValue(edges[0], 0.1);
  // The next double after 1, which takes 17 significant digits to write; a shorter text would read
  // back as 1.
  weight->setEdgeValue(edges[1], 1.0000000000000002);
  weight->setEdgeValue(edges[2], std::numeric_limits<double>::quiet_NaN());
  auto *far = graph->getLocalProperty<vmr::DoubleProperty>("far");
  far->setEdgeValue(edges[0], 1e300);
  far->setEdgeValue(edges[1], -std::numeric_limits<double>::infinity());
  far->setEdgeValue(edges[2], 5e-324);

  TempDir dir;
  {
    // The block closes both files, and so flushes them, before Python opens them.
    std::ofstream nodeTable(dir.path + "/g.nodes.csv", std::ios::binary);
    std::ofstream edgeTable(dir.path + "/g.csv", std::ios::binary);
    std::string reason;
    ASSERT_TRUE(tables::writeTables(&nodeTable, edgeTable, *graph, tables::WriteOptions(), nullptr, reason))
        << reason;
  }
  // The raw string leaves "\n" and "\r\n" for Python to interpret. same() also compares types, so
  // 1 and 1.0 differ, and it takes two NaNs as equal. The expected headers are name:type, with
  // "far" ahead of "weight" although it was created later. Problems are collected and printed
  // together, so one run shows all mismatches.
  const std::string script = R"(
import math, sys
import pandas as pd
d = sys.argv[1]
nodes = pd.read_csv(d + "/g.nodes.csv")
edges = pd.read_csv(d + "/g.csv")
problems = []
def same(got, want):
    if isinstance(want, list):
        return isinstance(got, list) and len(got) == len(want) and all(map(same, got, want))
    if isinstance(want, float) and math.isnan(want):
        return isinstance(got, float) and math.isnan(got)
    return type(got) is type(want) and got == want
def expect(what, got, want):
    if not same(got, want):
        problems.append("%s: %r, not %r" % (what, got, want))
expect("node columns", list(nodes.columns), ["id", "age:integer", "label:string", "member:boolean"])
expect("edge columns", list(edges.columns), ["src", "dst", "far:double", "weight:double"])
expect("ids", list(nodes["id"]), ["ann", "bob, jr.", 'zoë "z"', "line\nbreak"])
expect("labels", list(nodes["label:string"]), ["plain", "a,b", 'quote " inside', "multi\r\nline"])
expect("ages", [int(v) for v in nodes["age:integer"]], [-2000000, -1000000, 0, 1000000])
expect("age dtype", str(nodes["age:integer"].dtype), "int64")
expect("members", [bool(v) for v in nodes["member:boolean"]], [False, True, False, True])
expect("member dtype", str(nodes["member:boolean"].dtype), "bool")
expect("sources", list(edges["src"]), ["ann", "bob, jr.", 'zoë "z"'])
expect("targets", list(edges["dst"]), ["bob, jr.", 'zoë "z"', "ann"])
# Exact reals: pandas' own round-trip parser gives the very doubles back.
exact = pd.read_csv(d + "/g.csv", float_precision="round_trip")
expect("weights", [float(v) for v in exact["weight:double"]], [0.1, 1.0000000000000002, float("nan")])
expect("far", [float(v) for v in exact["far:double"]], [1e300, float("-inf"), 5e-324])
print("\n".join(problems))
sys.exit(1 if problems else 0)
)";
  std::string output;
  EXPECT_EQ(runPython(dir, script, output), 0) << output;
}

// Puts the type name in front of the value, so one comparison checks what type the reader chose
// and what it stored. A missing property gives "(none)" and does not crash the test; an empty
// string gives "string " with the space at the end.
std::string nodeText(const vmr::Graph &g, const std::string &property, unsigned int n) {
  const vmr::PropertyInterface *p = g.localProperty(property);
  return p == nullptr ? "(none)" : p->getTypename() + " " + p->getNodeStringValue(vmr::node(n));
}

std::string edgeText(const vmr::Graph &g, const std::string &property, unsigned int e) {
  const vmr::PropertyInterface *p = g.localProperty(property);
  return p == nullptr ? "(none)" : p->getTypename() + " " + p->getEdgeStringValue(vmr::edge(e));
}

TEST(TablesClients, WeReadWhatPandasWrites) {
  if (!pandasIsThere())
    GTEST_SKIP() << PYTHON << " with pandas (Debian's python3-pandas) is not installed";
  TempDir dir;
  // The tables hold what pandas does of its own accord: an index column without a name, None and
  // NaN as empty cells, and integers turned into reals where one is missing. "new" is the source
  // of an edge but has no row in the node table.
  const std::string script = R"(
import sys
import numpy as np
import pandas as pd
d = sys.argv[1]
nodes = pd.DataFrame({
    "id": ["a", "b,c", 'd "q"', "e\nf"],
    "club": ["Mr. Hi", None, "Officer", "Mr. Hi"],
    "age": [34, 27, None, 51],
    "score": [0.1, np.nan, 1e300, -2.5],
    "leader": [True, False, False, True],
    "note": ["ünïcödé", "", "tab\there", "x"],
})
nodes.to_csv(d + "/p.nodes.csv", index=True)
edges = pd.DataFrame({"src": ["a", "b,c", "e\nf", "new"], "dst": ["b,c", 'd "q"', "a", "a"],
                      "weight": [1, 2, 3, 4]})
edges.to_csv(d + "/p.csv", index=False)
)";
  std::string output;
  ASSERT_EQ(runPython(dir, script, output), 0) << output;
  std::unique_ptr<vmr::Graph> graph(vmr::newGraph());
  tables::ReadFailure failure;
  ASSERT_TRUE(tables::readTableFiles(dir.path + "/p.csv", dir.path + "/p.nodes.csv", tables::ReadOptions(),
                                     graph.get(), nullptr, failure))
      << failure.text();
  const vmr::Graph &g = *graph;
  // Four rows of the node table and "new", which the edge table alone mentions.
  ASSERT_EQ(g.numberOfNodes(), 5u);
  ASSERT_EQ(g.numberOfEdges(), 4u);
  EXPECT_EQ(nodeText(g, tables::ID_PROPERTY, 1), "string b,c");
  // Node ids follow the rows, so "e\nf" in the fourth row is node 3, and "new" comes after them as
  // node 4.
  EXPECT_EQ(nodeText(g, tables::ID_PROPERTY, 3), "string e\nf");
  EXPECT_EQ(nodeText(g, tables::ID_PROPERTY, 4), "string new");
  // The third edge starts at "e\nf" and the second ends at 'd "q"', so the names were matched to
  // the nodes of the node table.
  EXPECT_EQ(g.source(vmr::edge(2)).id, 3u);
  EXPECT_EQ(g.target(vmr::edge(1)).id, 2u);
  // The index pandas writes has no name: Spark's name for it.
  EXPECT_EQ(nodeText(g, "_c0", 3), "integer 3");
  // None was written as an empty cell; it reads as an empty string and the column stays a string
  // column.
  EXPECT_EQ(nodeText(g, "club", 1), "string ");
  EXPECT_EQ(nodeText(g, "club", 2), "string Officer");
  // An integer column with a NaN is written as reals by pandas.
  EXPECT_EQ(nodeText(g, "age", 0), "double 34");
  // The missing age does not stop the column from being read as reals; the node shows 0.
  EXPECT_EQ(nodeText(g, "age", 2), "double 0");
  EXPECT_EQ(nodeText(g, "score", 0), "double 0.1");
  EXPECT_EQ(nodeText(g, "score", 2), "double 1e+300");
  EXPECT_EQ(nodeText(g, "leader", 3), "boolean true");
  // The literal is split because a hex escape takes as many hex digits as follow: the "c" and "d"
  // behind \xAF and \xB6 would be read as part of the escape.
  EXPECT_EQ(nodeText(g, "note", 0), "string \xC3\xBCn\xC3\xAF" "c\xC3\xB6" "d\xC3\xA9");
  EXPECT_EQ(nodeText(g, "note", 2), "string tab\there");
  EXPECT_EQ(edgeText(g, "weight", 3), "integer 4");
}

} // namespace
