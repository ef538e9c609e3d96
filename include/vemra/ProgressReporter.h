#ifndef VEMRA_PROGRESSREPORTER_H
#define VEMRA_PROGRESSREPORTER_H

#include <string>
#include <vector>

namespace vmr {

/// How a running plug-in talks to whoever watches it. The order of the
/// virtual operations is part of the interface; keep it.
class ProgressReporter {
public:
  virtual ~ProgressReporter();
  /// Whether the host may show the graph while it is being built.
  virtual void enablePreview(bool enable) = 0;
  /// The last error reported; empty when none was.
  virtual std::string errorMessage() const = 0;
  virtual void reportError(const std::string &message) = 0;
  /// What the plug-in is doing now.
  virtual void setMessage(const std::string &message) = 0;
  /// How far a long run has come (done of total, in the run's own units, for
  /// an import the bytes read of the file's size); answers whether to go on.
  /// False asks the plug-in to stop and fail. By default: go on.
  virtual bool progress(unsigned long long done, unsigned long long total);
};

/// Shows nothing; keeps the last error so that errorMessage() answers it.
class SilentProgressReporter : public ProgressReporter {
public:
  void enablePreview(bool enable) override;
  std::string errorMessage() const override;
  void reportError(const std::string &message) override;
  void setMessage(const std::string &message) override;

private:
  std::string lastError;
};

/// Records every call, queries included, as one text each, in call order:
/// "enablePreview(true)", "enablePreview(false)", "errorMessage()",
/// "reportError(<message>)", "setMessage(<message>)". Otherwise behaves as
/// the silent reporter. progress() is recorded as "progress(<done>/<total>)"
/// only after recordProgress(true), since a long run makes many of them.
class RecordingProgressReporter : public ProgressReporter {
public:
  void enablePreview(bool enable) override;
  std::string errorMessage() const override;
  void reportError(const std::string &message) override;
  void setMessage(const std::string &message) override;
  bool progress(unsigned long long done, unsigned long long total) override;

  const std::vector<std::string> &calls() const { return recorded; }
  void clear() { recorded.clear(); }
  void recordProgress(bool on) { progressRecorded = on; }

private:
  mutable std::vector<std::string> recorded;
  std::string lastError;
  bool progressRecorded = false;
};

/// Tells the user a problem a plug-in cannot leave to its host, such as an
/// input file that cannot be opened: reported to progress, and written to
/// the host's error stream as progress then says it; without a reporter
/// (null), written to the error stream as it is.
void reportToUser(ProgressReporter *progress, const std::string &message);

} // namespace vmr

#endif
