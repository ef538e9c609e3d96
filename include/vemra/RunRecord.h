#ifndef VEMRA_RUNRECORD_H
#define VEMRA_RUNRECORD_H

// The keys of a plug-in run's data set: what a host hands an importer or an
// exporter, and what the plug-in leaves there for the host to explain the
// outcome. Plug-ins and hosts (the plug-in runner, the tool, the Python
// module, the fuzz harnesses) name them through these constants only.

#include <string>
#include <vector>

namespace vmr {

class DataSet;

namespace run {

/// What the host gives.
/// The file to read (std::string), a regular file.
constexpr const char *FILE_NAME = "file::filename";
/// The folder that the marker "VemraBitmapDir/" of texture and font paths
/// stands for in this run (std::string, used as it is); without it, the
/// process-wide VemraBitmapDir.
constexpr const char *BITMAP_DIR = "file::bitmapdir";

/// Options of formats a host may give (the tool's --delimiter and
/// --no-header, the Python module's keywords).
/// The field delimiter of CSV tables (std::string of one character: ",",
/// ";" or a tab); "," when absent.
constexpr const char *CSV_DELIMITER = "csv::delimiter";
/// Whether the first row of each CSV table names its columns (bool); true
/// when absent.
constexpr const char *CSV_HEADER = "csv::header";

/// What an importer leaves.
/// Where the first problem is (std::int64_t): the byte, and for text
/// formats the line and column, both from 1.
constexpr const char *IMPORT_ERROR_OFFSET = "import::error::offset";
constexpr const char *IMPORT_ERROR_LINE = "import::error::line";
constexpr const char *IMPORT_ERROR_COLUMN = "import::error::column";
/// Why it failed (std::string), without the position.
constexpr const char *IMPORT_ERROR_REASON = "import::error::reason";
/// On success, where reading stopped (std::int64_t): what the file holds
/// beyond it belongs to no record.
constexpr const char *IMPORT_END_OFFSET = "import::end::offset";
/// Whatever the outcome, what is legal but odd in the file
/// (std::vector<std::string>), one line each.
constexpr const char *IMPORT_NOTES = "import::notes";

/// What an exporter leaves: why it failed (std::string).
constexpr const char *EXPORT_ERROR_REASON = "export::error::reason";

} // namespace run

/// What a plug-in leaves in its run's data set, told through the keys
/// above. The clear functions take a null data set as nothing to clear.

/// Removes what an importer leaves (the IMPORT_ keys), so that what is there
/// after a run is that run's alone.
void clearImportRecord(DataSet *runData);
/// A failed import: the reason alone, where the format knows no place...
void recordImportFailure(DataSet &runData, const std::string &reason);
/// ... at a byte ...
void recordImportFailure(DataSet &runData, const std::string &reason, unsigned long long offset);
/// ... or at a byte, a line and a column.
void recordImportFailure(DataSet &runData, const std::string &reason, unsigned long long offset,
                         unsigned long long line, unsigned long long column);
/// A successful import that stopped reading at offset.
void recordImportEnd(DataSet &runData, unsigned long long offset);
/// The import's notes, when there are any.
void recordImportNotes(DataSet &runData, const std::vector<std::string> &notes);

/// Removes the EXPORT_ key a previous run left.
void clearExportRecord(DataSet *runData);
void recordExportFailure(DataSet &runData, const std::string &reason);

/// The folder the bitmap marker stands for in a run with this data set (which
/// may be null): its BITMAP_DIR when set, else VemraBitmapDir.
std::string bitmapDirOf(const DataSet *runData);

} // namespace vmr

#endif
