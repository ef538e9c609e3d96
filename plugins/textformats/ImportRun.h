#ifndef TEXTFORMATS_IMPORTRUN_H
#define TEXTFORMATS_IMPORTRUN_H

// What the importers of the text formats do around their readers, in the
// run's terms: the file the run names, the reporter told what is loading, a
// file that cannot be opened told to the user, the outcome recorded in the
// run's data set (vemra/RunRecord.h).

#include <string>

#include "TextPosition.h"

namespace vmr {
class DataSet;
class ProgressReporter;
} // namespace vmr

namespace textformats {

/// The file the run names (its FILE_NAME); false with the reason when it
/// names none (run may be null).
bool fileToRead(const vmr::DataSet *run, std::string &path, std::string &reason);

/// Tells progress (may be null) that path is loading; the graph is not to
/// be shown while it is built.
void announceLoading(vmr::ProgressReporter *progress, const std::string &path);

/// A file that cannot be opened or read (a reason "unreadable: " without a
/// place in the text) is told to the user, as the VMRB reader tells it;
/// every other failure is only recorded.
void tellIfUnreadable(vmr::ProgressReporter *progress, unsigned long long line, const std::string &reason);

/// Records a read that took the whole file at path: its end is the file's
/// size.
void recordWholeFileRead(vmr::DataSet &run, const std::string &path);

/// Records a failed read: its text, byte, line and column.
void recordReadFailure(vmr::DataSet &run, const ReadFailure &failure);

} // namespace textformats

#endif
