#ifndef DOT_DOTWRITER_H
#define DOT_DOTWRITER_H

#include <iosfwd>
#include <string>

namespace vmr {
class Graph;
class ProgressReporter;
} // namespace vmr

namespace dot {

/// Writes the whole hierarchy of graph's root as one DOT graph, for dot,
/// neato -n and sfdp to draw and for cgraph to read back:
///
/// - a `digraph`, or a `graph` when the root's graphml::edgedefault says
///   "undirected"; `strict` when dot::strict says so; the root's name as its
///   ID and its other attributes as graph attributes;
/// - every node in id order with its attributes, named by the kept ids
///   (graphml::id) when every node has one of its own, else n0, n1, ...;
/// - every subgraph, parents first and otherwise in id order: one that came
///   from DOT (it has dot::id) with its own ID or none, any other as
///   `cluster_<id>` labelled with its name; each with its attributes and
///   the nodes it holds;
/// - every edge in id order, written inside the subgraphs that hold it
///   (reopened by their IDs where needed), with its attributes; an edge
///   that two sibling subgraphs hold is named there again, by its key;
/// - every local property of every graph as an attribute of nodes and
///   edges, in its text form, but for the view properties, which are
///   written as pos, color/fillcolor, label and width/height/fixedsize
///   (docs/dot.md), unless the graph's own pos, color, ... attributes say
///   the same thing, in which case those are written as they are.
///
/// Every ID is written bare, in double quotes or as an HTML string so that
/// cgraph reads back exactly its text. False, with the reason, when the
/// stream fails, the reporter cancels, or a text cannot be written so (see
/// unquotableBecause); the stream then holds part of the graph.
bool writeDot(std::ostream &os, vmr::Graph &graph, vmr::ProgressReporter *progress,
              std::string &reason);

} // namespace dot

#endif
