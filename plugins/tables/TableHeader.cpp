/*
 * Turns the text of a header cell into a ColumnName and, the other way, builds header cells from
 * their parts. parseColumnName tries the key columns first, then splits a type off after the last
 * colon, then looks for the subgraph prefix; what is left is a property. The type words come from
 * the library's list of property classes, so a class added there is accepted here as well. No call
 * leaves state for the next but the table of type names, built once.
 */
#include "TableHeader.h"

#include <array>
#include <charconv>
#include <cstdint>

#include <vemra/PropertyClasses.h>

#include "TablesNames.h"

namespace tables {

namespace {

// Expands the class list into pointers to each class's static name, so no string is copied and the
// order is the list's.
template <typename... P>
std::array<const std::string *, sizeof...(P)> typeNameTable(vmr::PropertyClassList<P...>) {
  return {{&P::propertyTypename...}};
}

const auto &classTypeNames() {
  static const auto table = typeNameTable(vmr::PropertyClasses());
  return table;
}

// ASCII only and free of the locale, so a type name matches the same way on every machine.
char lowered(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool isTypeWord(std::string_view text) {
  if (text.empty())
    return false;
  for (const char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'))
      return false;
  return true;
}

// Each id has one spelling: "7" passes, "07", "+7" and "7a" do not. 4294967295 is refused too, the
// highest id being 4294967294.
bool parseId(std::string_view text, unsigned int &id) {
  std::uint64_t value = 0;
  const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() ||
      value > 0xFFFFFFFEull || (text.size() > 1 && text[0] == '0'))
    return false;
  id = static_cast<unsigned int>(value);
  return true;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Here rest is the cell without prefix and type: "3::1" gives subgraph 3 with parent 1. On false,
// column may be partly filled.
bool parseSubgraphColumn(std::string_view rest, const std::string &type, ColumnName &column,
                         std::string &reason, std::string_view cell) {
  const std::size_t separator = rest.find("::");
  if (separator == std::string_view::npos ||
      !parseId(rest.substr(0, separator), column.subgraph) ||
      !parseId(rest.substr(separator + 2), column.parent) || column.subgraph == 0) {
    reason = "malformed: subgraph column " + quoted(cell) + " is not " + SUBGRAPH_COLUMN_PREFIX +
             "ID::PARENT (ID from 1, PARENT 0 for the root)";
    return false;
  }
  if (column.parent == column.subgraph) {
    reason = "malformed: subgraph column " + quoted(cell) + " makes the subgraph its own parent";
    return false;
  }
  if (!type.empty() && type != "boolean") {
    reason = "malformed: subgraph column " + quoted(cell) + " is of type " + type +
             ", not boolean";
    return false;
  }
  column.kind = ColumnName::SUBGRAPH;
  return true;
}

} // namespace

std::string typeNames() {
  std::string names;
  for (const std::string *name : classTypeNames())
    names += (names.empty() ? "" : ", ") + *name;
  return names;
}

// Only the given text is lowered, so the class names must be lower case to match. The class's own
// spelling is returned, which later exact comparisons with propertyTypename need.
std::string typeNamed(std::string_view given) {
  for (const std::string *name : classTypeNames()) {
    if (name->size() != given.size())
      continue;
    std::size_t i = 0;
    while (i < given.size() && lowered(given[i]) == (*name)[i])
      ++i;
    if (i == given.size())
      return *name;
  }
  return std::string();
}

std::string unnamedColumn(std::size_t index) { return "_c" + std::to_string(index); }

bool parseColumnName(std::string_view cell, std::size_t index, bool edgeTable, ColumnName &column,
                     std::string &reason) {
  column = ColumnName();
  if (edgeTable && (cell == SOURCE_COLUMN || cell == TARGET_COLUMN)) {
    column.kind = cell == SOURCE_COLUMN ? ColumnName::SOURCE : ColumnName::TARGET;
    return true;
  }
  if (!edgeTable && cell == ID_COLUMN) {
    column.kind = ColumnName::ID;
    return true;
  }
  std::string_view name = cell;
  // With the last colon taken, "a:b:double" is the property "a:b" of type double.
  const std::size_t colon = cell.rfind(':');
  if (colon != std::string_view::npos) {
    const std::string_view word = cell.substr(colon + 1);
    const std::string type = typeNamed(word);
    if (!type.empty()) {
      column.type = type;
      name = cell.substr(0, colon);
    } else if ((colon == 0 || cell[colon - 1] != ':') && isTypeWord(word)) {
      reason = "malformed: column " + quoted(cell) + " has the unknown type " + quoted(word) +
               " (the types: " + typeNames() + ")";
      return false;
    }
  }
  // Only an empty cell gets here; as the third cell of its row (index 2) it becomes "_c2".
  if (name.empty() && column.type.empty()) {
    column.name = unnamedColumn(index);
    return true;
  }
  column.name = std::string(name);
  const std::string_view prefix = SUBGRAPH_COLUMN_PREFIX;
  if (name.substr(0, prefix.size()) == prefix)
    return parseSubgraphColumn(name.substr(prefix.size()), column.type, column, reason, cell);
  // The table reader writes the node ids into the property of this name, so a column of values
  // would share it with them.
  if (column.name == ID_PROPERTY) {
    reason = std::string("malformed: the column name ") + ID_PROPERTY +
             " is reserved for the node ids, which the column " + ID_COLUMN +
             " of the node table holds";
    return false;
  }
  return true;
}

std::string propertyColumnName(const std::string &name, const std::string &type) {
  return name + ":" + type;
}

std::string subgraphColumnName(unsigned int subgraph, unsigned int parent) {
  return std::string(SUBGRAPH_COLUMN_PREFIX) + std::to_string(subgraph) + "::" +
         std::to_string(parent) + ":boolean";
}

} // namespace tables
