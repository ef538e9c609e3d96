#ifndef VEMRA_PLUGIN_H
#define VEMRA_PLUGIN_H

#include <string>

#include <vemra/WithDependency.h>
#include <vemra/WithParameter.h>

// Some C libraries define major() and minor() as macros for device numbers;
// they would rewrite the operations below.
#ifdef major
#undef major
#endif
#ifdef minor
#undef minor
#endif

namespace vmr {

/// The base of every plug-in: its metadata, its parameters and its
/// dependencies. Every text is returned as a new string. The order of the
/// virtual operations is part of the interface between a host and the
/// plug-in libraries built against it; keep it.
class Plugin : public WithParameter, public WithDependency {
public:
  virtual ~Plugin();

  /// Resource path of the plug-in's icon.
  virtual std::string icon() const;
  virtual std::string category() const = 0;
  virtual std::string name() const = 0;
  virtual std::string group() const = 0;
  virtual std::string author() const = 0;
  virtual std::string date() const = 0;
  virtual std::string info() const = 0;
  /// "X.Y"
  virtual std::string release() const = 0;
  /// The host release the plug-in was built for, "X.Y".
  virtual std::string vemraRelease() const = 0;
  /// The numbers of release() and vemraRelease(): X before the first dot, Y
  /// after it; 0 where no number stands.
  virtual int major() const;
  virtual int minor() const;
  virtual int vemraMajor() const;
  virtual int vemraMinor() const;
  virtual int id() const;
  virtual std::string programmingLanguage() const;
};

} // namespace vmr

#endif
