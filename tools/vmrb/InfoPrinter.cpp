#include "InfoPrinter.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include <vemra/Graph.h>
#include "GraphTree.h"
#include <vemra/PluginRunner.h>
#include <vemra/PrintableText.h>
#include <vemra/PropertyInterface.h>
#include "Units.h"

namespace vmr {

namespace {

// Deeper graphs are drawn at this depth with their real depth written out,
// so a deep chain does not push the tree off the screen.
const unsigned int MAX_INDENT_DEPTH = 16;
// Attribute values longer than this are cut; `vmrb dump` has them whole.
const std::size_t MAX_VALUE_TEXT = 120;

std::string plural(unsigned long long count, const char *one, const char *many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string elementCounts(const Graph &graph) {
  return plural(graph.numberOfNodes(), "node", "nodes") + ", " +
         plural(graph.numberOfEdges(), "edge", "edges");
}

/// A name or string value in double quotes, escaped as JSON escapes it
/// (\" \\ \n \t, other control characters as \u00XX), so that quotes,
/// spaces and line breaks inside it cannot be mistaken for the layout
/// around it; long values are cut.
std::string quoted(const std::string &text) {
  std::string out = "\"";
  for (const char c : text) {
    if (out.size() > MAX_VALUE_TEXT) {
      out += "...";
      break;
    }
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (byte < 0x20 || byte == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string graphLabel(const Graph &graph) {
  std::string label = graph.getId() == 0 ? "root" : "#" + std::to_string(graph.getId());
  const std::string name = displayName(graph);
  if (!name.empty())
    label += " " + quoted(name);
  return label;
}

/// One line of text: control characters escaped, long values cut.
std::string printable(const std::string &text) {
  std::string out = printableText(text);
  if (out.size() > MAX_VALUE_TEXT) {
    // Cut before an escape or a UTF-8 sequence, never inside one.
    std::size_t cut = MAX_VALUE_TEXT;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xc0) == 0x80)
      --cut;
    const std::size_t escape = out.rfind('\\', cut);
    if (escape != std::string::npos && cut - escape < 4)
      cut = escape;
    out = out.substr(0, cut) + "...";
  }
  return out;
}

std::string padded(const std::string &text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

void writeTree(std::ostream &out, const Graph &root) {
  out << "graphs:\n";
  for (const GraphAtDepth &entry : graphsInTreeOrder(root)) {
    const unsigned int shown = std::min(entry.depth, MAX_INDENT_DEPTH);
    out << std::string(2 + 2 * shown, ' ');
    if (entry.depth > shown)
      out << "[depth " << entry.depth << "] ";
    out << graphLabel(*entry.graph) << ": " << elementCounts(*entry.graph) << "\n";
  }
}

/// False when the graph has no property.
bool writeProperties(std::ostream &out, const Graph &graph) {
  const std::vector<std::string> names = graph.localPropertyNames();
  if (names.empty())
    return false;
  std::size_t nameWidth = 4, typeWidth = 4;
  for (const std::string &name : names) {
    nameWidth = std::max(nameWidth, quoted(name).size());
    if (const PropertyInterface *property = graph.localProperty(name))
      typeWidth = std::max(typeWidth, property->getTypename().size());
  }
  out << "  properties:\n";
  out << "    " << padded("name", nameWidth) << "  " << padded("type", typeWidth)
      << "  non-default nodes  non-default edges\n";
  for (const std::string &name : names) {
    const PropertyInterface *property = graph.localProperty(name);
    if (property == nullptr)
      continue;
    char counts[64];
    std::snprintf(counts, sizeof counts, "%17u  %17u", property->numberOfNonDefaultValuatedNodes(),
                  property->numberOfNonDefaultValuatedEdges());
    out << "    " << padded(quoted(name), nameWidth) << "  "
        << padded(property->getTypename(), typeWidth) << "  " << counts << "\n";
  }
  return true;
}

/// False when the graph has no attribute.
bool writeAttributes(std::ostream &out, const Graph &graph) {
  const DataSet &attributes = graph.getAttributes();
  const std::vector<std::string> keys = attributes.keys();
  if (keys.empty())
    return false;
  out << "  attributes:\n";
  for (const std::string &key : keys) {
    const std::string type = attributes.typeName(key);
    const std::string value = attributes.valueText(key);
    // Only a string is given bare by valueText; every other kind's text
    // form quotes the strings inside it already.
    out << "    " << quoted(key) << " (" << type
        << "): " << (type == "string" ? quoted(value) : printable(value)) << "\n";
  }
  return true;
}

std::string throughputText(const Graph &root, const RunResult &imported, unsigned long long fileBytes) {
  std::string text = "read " + formatBytes(static_cast<double>(fileBytes)) + " in " +
                     formatDuration(imported.seconds);
  if (imported.seconds > 0) {
    const double elements =
        static_cast<double>(root.numberOfNodes()) + static_cast<double>(root.numberOfEdges());
    text += " (" + formatBytes(static_cast<double>(fileBytes) / imported.seconds) +
            "/s, " + formatCount(elements / imported.seconds) + " elements/s)";
  }
  return text;
}

} // namespace

std::string countsText(const Graph &root) {
  const std::vector<const Graph *> graphs = graphsById(root);
  return elementCounts(root) + ", " + plural(graphs.size() - 1, "subgraph", "subgraphs") + ", " +
         plural(propertyCount(graphs), "property", "properties");
}

bool writeInfo(std::ostream &out, const std::string &name, const RunResult &imported,
               unsigned long long fileBytes) {
  const Graph &root = *imported.graph;
  out << name << ": " << countsText(root) << "\n";
  out << throughputText(root, imported, fileBytes) << "\n";
  for (const std::string &note : imported.notes)
    out << "note: " << printable(note) << "\n";
  out << "\n";
  writeTree(out, root);
  for (const Graph *graph : graphsById(root)) {
    if (!out)
      return false;
    out << "\ngraph " << graphLabel(*graph) << "\n";
    const bool hasProperties = writeProperties(out, *graph);
    const bool hasAttributes = writeAttributes(out, *graph);
    if (!hasProperties && !hasAttributes)
      out << "  no properties, no attributes\n";
  }
  return static_cast<bool>(out);
}

} // namespace vmr
