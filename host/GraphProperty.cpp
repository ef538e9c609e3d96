/*
 * Holds graphs as property values that are read as ids. Each reader parses an id, resolves it to a
 * graph and stores that only when both steps succeed, so bad input leaves the stored values as
 * they were.
 */
#include <vemra/GraphProperty.h>

#include <istream>

namespace vmr {

bool GraphProperty::resolve(unsigned int id, Graph *&found) const {
  // Id 0 means no graph and resolves even when the property belongs to none.
  if (id == 0) {
    found = nullptr;
    return true;
  }
  if (graph == nullptr)
    return false;
  // Searching from the root accepts a graph anywhere in the tree, not only below the property's
  // own.
  Graph *g = graph->getRoot()->descendantGraph(id);
  if (g == nullptr)
    return false;
  found = g;
  return true;
}

bool GraphProperty::readGraph(std::istream &is, Graph *&found) const {
  unsigned int id = 0;
  if (!GraphType::readId(is, id))
    return false;
  if (!resolve(id, found)) {
    // The id itself was read well, so the stream has to be failed here for callers that test only
    // the stream.
    is.setstate(std::ios::failbit);
    return false;
  }
  return true;
}

bool GraphProperty::parseGraph(const std::string &text, Graph *&found) const {
  unsigned int id = 0;
  return GraphType::idFromString(id, text) && resolve(id, found);
}

bool GraphProperty::setNodeStringValue(const node n, const std::string &text) {
  Graph *g = nullptr;
  if (!parseGraph(text, g))
    return false;
  setNodeValue(n, g);
  return true;
}

bool GraphProperty::setAllNodeStringValue(const std::string &text) {
  Graph *g = nullptr;
  if (!parseGraph(text, g))
    return false;
  setAllNodeValue(g);
  return true;
}

bool GraphProperty::readNodeDefaultValue(std::istream &is) {
  Graph *g = nullptr;
  if (!readGraph(is, g))
    return false;
  nodeDefaultValue = g;
  nodeValues.setAll(g);
  return true;
}

bool GraphProperty::readNodeValue(std::istream &is, const node n) {
  Graph *g = nullptr;
  if (!readGraph(is, g))
    return false;
  nodeValues.set(n.id, g);
  return true;
}

} // namespace vmr
