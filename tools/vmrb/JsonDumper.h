#ifndef VMRB_TOOL_JSONDUMPER_H
#define VMRB_TOOL_JSONDUMPER_H

#include <ostream>

namespace vmr {

class Graph;

/// Writes the whole graph as one JSON document, ended by a new line:
///   {"nodes": N, "edges": [[s,t],...], "graphs": [{"id", "parent" (null for
///   the root), "nodes": [ids ascending], "edges": [ids ascending],
///   "attributes": {key: {"type", "value"}}, "properties": [{"name", "type",
///   "nodeDefault", "edgeDefault", "nodeValues": {"id": text}, "edgeValues":
///   {"id": text}}, ... by name]}, ... by id]}
/// Values are the properties' and data sets' text forms; nodeValues and
/// edgeValues hold every element with a non-default value, by ascending id.
/// Bytes that are not valid UTF-8 come out as U+FFFD, so the document is
/// always valid JSON. The text goes out as it is made, never held whole;
/// once the stream fails, writing stops early. False when the stream failed.
bool writeJson(std::ostream &out, const Graph &root);

} // namespace vmr

#endif
