/*
 * Carries a run's inputs and outcome between the readers and the host: the path comes out of the
 * run's data set, and either the file's size or the failure's text and place goes back into it.
 * One prefix constant links the reason built when no path is named to the test that decides what
 * the user is told.
 */
#include "ImportRun.h"

#include <sys/stat.h>

#include <vemra/DataSet.h>
#include <vemra/ProgressReporter.h>
#include <vemra/RunRecord.h>

namespace textformats {

namespace {

const std::string UNREADABLE = "unreadable: ";

} // namespace

bool fileToRead(const vmr::DataSet *run, std::string &path, std::string &reason) {
  if (run != nullptr && run->get(vmr::run::FILE_NAME, path))
    return true;
  reason = UNREADABLE + "no " + vmr::run::FILE_NAME + " parameter";
  return false;
}

void announceLoading(vmr::ProgressReporter *progress, const std::string &path) {
  if (progress == nullptr)
    return;
  progress->enablePreview(false);
  progress->setMessage("Loading " + path + "...");
}

void tellIfUnreadable(vmr::ProgressReporter *progress, unsigned long long line, const std::string &reason) {
  if (line == 0 && reason.compare(0, UNREADABLE.size(), UNREADABLE) == 0)
    vmr::reportToUser(progress, reason.substr(UNREADABLE.size()));
}

void recordWholeFileRead(vmr::DataSet &run, const std::string &path) {
  struct stat info;
  vmr::recordImportEnd(run, ::stat(path.c_str(), &info) == 0 ? static_cast<unsigned long long>(info.st_size) : 0);
}

void recordReadFailure(vmr::DataSet &run, const ReadFailure &failure) {
  vmr::recordImportFailure(run, failure.text(), failure.offset, failure.line, failure.column);
}

} // namespace textformats
