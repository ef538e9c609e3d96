/*
 * Keeps the outcome of an import or export in the run's DataSet, one entry per fact, under the
 * keys of run. The clear functions remove the entries that the record functions write, so clearing
 * before a new run keeps an old error, end offset or note from being taken for the new one's.
 */
#include <vemra/RunRecord.h>

#include <cstdint>

#include <vemra/DataSet.h>
#include <vemra/Vemra.h>

namespace vmr {

std::string bitmapDirOf(const DataSet *runData) {
  std::string dir;
  // A directory stored in the run wins; a null run or one without the entry falls back to the
  // global directory.
  if (runData != nullptr && runData->get(run::BITMAP_DIR, dir))
    return dir;
  return VemraBitmapDir;
}

void clearImportRecord(DataSet *runData) {
  if (runData == nullptr)
    return;
  for (const char *key : {run::IMPORT_ERROR_OFFSET, run::IMPORT_ERROR_LINE, run::IMPORT_ERROR_COLUMN,
                          run::IMPORT_ERROR_REASON, run::IMPORT_END_OFFSET, run::IMPORT_NOTES})
    runData->remove(key);
}

void recordImportFailure(DataSet &runData, const std::string &reason) {
  runData.set<std::string>(run::IMPORT_ERROR_REASON, reason);
}

// Line and column are left as they were, so values from an earlier failure stay unless
// clearImportRecord ran first.
void recordImportFailure(DataSet &runData, const std::string &reason, unsigned long long offset) {
  runData.set<std::int64_t>(run::IMPORT_ERROR_OFFSET, std::int64_t(offset));
  recordImportFailure(runData, reason);
}

void recordImportFailure(DataSet &runData, const std::string &reason, unsigned long long offset,
                         unsigned long long line, unsigned long long column) {
  runData.set<std::int64_t>(run::IMPORT_ERROR_OFFSET, std::int64_t(offset));
  runData.set<std::int64_t>(run::IMPORT_ERROR_LINE, std::int64_t(line));
  runData.set<std::int64_t>(run::IMPORT_ERROR_COLUMN, std::int64_t(column));
  recordImportFailure(runData, reason);
}

void recordImportEnd(DataSet &runData, unsigned long long offset) {
  runData.set<std::int64_t>(run::IMPORT_END_OFFSET, std::int64_t(offset));
}

void recordImportNotes(DataSet &runData, const std::vector<std::string> &notes) {
  // An empty list writes nothing, and so does not erase notes already stored.
  if (!notes.empty())
    runData.set<std::vector<std::string>>(run::IMPORT_NOTES, notes);
}

void clearExportRecord(DataSet *runData) {
  if (runData != nullptr)
    runData->remove(run::EXPORT_ERROR_REASON);
}

void recordExportFailure(DataSet &runData, const std::string &reason) {
  runData.set<std::string>(run::EXPORT_ERROR_REASON, reason);
}

} // namespace vmr
