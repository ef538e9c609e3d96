#ifndef TABLES_TABLEHEADER_H
#define TABLES_TABLEHEADER_H

// What a header cell says: one of the tables' own columns (src, dst, id), a
// subgraph's members, or a property with its type ("weight:double") or
// without one (its type then inferred from its values).

#include <string>
#include <string_view>

namespace tables {

struct ColumnName {
  enum Kind { SOURCE, TARGET, ID, SUBGRAPH, PROPERTY };
  Kind kind = PROPERTY;
  /// The property's name.
  std::string name;
  /// The property class's type name ("double", "color", ...); empty when the
  /// header gives none.
  std::string type;
  /// For SUBGRAPH: the subgraph and its parent (0: the root).
  unsigned int subgraph = 0;
  unsigned int parent = 0;
};

/// The type names of the property classes, ", "-separated, for messages.
std::string typeNames();

/// The type name of a property class spelt as given, in any letter case
/// ("Double" is "double"); empty when no class has it.
std::string typeNamed(std::string_view given);

/// Reads header cell number index (from 0) of the edge table (edgeTable) or
/// the node table. A type follows the last colon ("weight:double"); a colon
/// that is half of "::" or is followed by no word of letters and '-' only
/// starts none ("graphml::id", "time:12:30"). An empty name is given
/// Spark's name for the column, "_c" + index. False, with the reason, for
/// an unknown type or a malformed subgraph column.
bool parseColumnName(std::string_view cell, std::size_t index, bool edgeTable, ColumnName &column,
                     std::string &reason);

/// The header cell of a property column: name + ":" + type.
std::string propertyColumnName(const std::string &name, const std::string &type);
/// The header cell of a subgraph column.
std::string subgraphColumnName(unsigned int subgraph, unsigned int parent);

/// Spark's name for a column without one: "_c" + index.
std::string unnamedColumn(std::size_t index);

} // namespace tables

#endif
