#ifndef TABLES_TABLESNAMES_H
#define TABLES_TABLESNAMES_H

// The names the CSV plug-ins and their hosts agree on: the run parameters a
// host may hand them, and where the tables' own node ids and subgraphs are
// kept in a graph. docs/tables.md tells the whole mapping.

#include <vemra/ReservedNames.h>
#include <vemra/RunRecord.h>

namespace tables {

// --- run parameters (in the run's data set, beside "file::filename") ---

/// The field delimiter (std::string of one character: ",", ";" or a tab);
/// "," when absent. Both directions.
constexpr const char *DELIMITER_PARAMETER = vmr::run::CSV_DELIMITER;
/// Whether the first row of each table names its columns (bool); true when
/// absent. Without one the edge table's first two columns are src and dst,
/// the node table's first is id and the others are named _c2, _c3, ... (as
/// Spark names them); an export with false writes no header row.
constexpr const char *HEADER_PARAMETER = vmr::run::CSV_HEADER;
/// The node table's file (std::string), for a host that wants another name
/// than the one beside the edge table (see nodeTablePath()). On import it
/// must exist; on export it is written.
constexpr const char *NODES_PARAMETER = "csv::nodes";

// --- what a graph holds of the tables ---

/// The root's string property whose node values are the tables' node ids,
/// made when they are not 0, 1, 2, ... in node order (and then without it a
/// node's id is its index, as the writer writes it). It is the one every
/// text format keeps its names in, so that names pass between them.
constexpr const char *ID_PROPERTY = vmr::reserved::ID_PROPERTY;
/// Columns of subgraph members are named SUBGRAPH_COLUMN_PREFIX + ID + "::"
/// + PARENT (PARENT 0: the root), of type boolean: "csv::subgraph::2::1".
constexpr const char *SUBGRAPH_COLUMN_PREFIX = "csv::subgraph::";

// --- the tables' own column names (Spark GraphFrames') ---
constexpr const char *SOURCE_COLUMN = "src";
constexpr const char *TARGET_COLUMN = "dst";
constexpr const char *ID_COLUMN = "id";

} // namespace tables

#endif
