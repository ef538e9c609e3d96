#ifndef VMRB_TOOL_JSONDUMPER_H
#define VMRB_TOOL_JSONDUMPER_H

#include <ostream>

namespace vmr {

class Graph;

/// How values appear in the document.
enum class JsonValues {
  /// As JSON values of their type: numbers, true/false, colours [r,g,b,a],
  /// points and sizes [x,y,z], lists as arrays, a graph as its id, an edge
  /// set as an array of ids, a nested data set as an object; NaN and the
  /// infinities as "nan", "inf", "-inf". Reals are the shortest text that
  /// reads back to the same value, floats as floats.
  TYPED,
  /// As strings holding the property type's or data set's text form.
  TEXT
};

/// Writes the whole graph as one JSON document, ended by a new line:
///   {"nodes": N, "edges": [[s,t],...], "graphs": [{"id", "parent" (null for
///   the root), "nodes": [ids ascending], "edges": [ids ascending],
///   "attributes": {key: {"type", "value"}}, "properties": [{"name", "type",
///   "nodeDefault", "edgeDefault", "nodeValues": {"id": value}, "edgeValues":
///   {"id": value}}, ... by name]}, ... by id]}
/// nodeValues and edgeValues hold every element with a non-default value, by
/// ascending id. Bytes that are not valid UTF-8 come out as U+FFFD, so the
/// document is always valid JSON. The text goes out as it is made, never held
/// whole; once the stream fails, writing stops early. False when the stream
/// failed.
bool writeJson(std::ostream &out, const Graph &root, JsonValues values = JsonValues::TYPED);

} // namespace vmr

#endif
