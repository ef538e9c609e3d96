#ifndef VEMRA_WITHPARAMETER_H
#define VEMRA_WITHPARAMETER_H

#include <string>
#include <typeinfo>
#include <vector>

namespace vmr {

/// Whether a plug-in reads a parameter, writes it back, or both.
enum ParameterDirection { IN_PARAM = 0, OUT_PARAM = 1, INOUT_PARAM = 2 };

/// One parameter a plug-in declares: what a host needs to ask a user for it.
class ParameterDescription {
public:
  ParameterDescription(const std::string &name, const std::string &typeName,
                       const std::string &help, const std::string &defaultValue,
                       bool mandatory, ParameterDirection direction);

  const std::string &getName() const { return name; }
  /// The run-time type name (typeid(T).name()) of the declared value type.
  const std::string &getTypeName() const { return typeName; }
  const std::string &getHelp() const { return help; }
  const std::string &getDefaultValue() const { return defaultValue; }
  bool isMandatory() const { return mandatory; }
  ParameterDirection getDirection() const { return direction; }

private:
  std::string name;
  std::string typeName;
  std::string help;
  std::string defaultValue;
  bool mandatory;
  ParameterDirection direction;
};

/// The parameters of a plug-in, in declaration order, each name at most once.
class ParameterDescriptionList {
public:
  using const_iterator = std::vector<ParameterDescription>::const_iterator;

  /// Declares a parameter of value type T. A name already declared keeps its
  /// first description and the call does nothing.
  template <typename T>
  void add(const std::string &name, const std::string &help, const std::string &defaultValue,
           bool isMandatory = true, ParameterDirection direction = IN_PARAM) {
    addDescription(name, typeid(T).name(), help, defaultValue, isMandatory, direction);
  }

  /// The description of that name, or null; valid until the next add.
  const ParameterDescription *find(const std::string &name) const;
  bool empty() const { return descriptions.empty(); }
  unsigned int size() const { return static_cast<unsigned int>(descriptions.size()); }
  const_iterator begin() const { return descriptions.begin(); }
  const_iterator end() const { return descriptions.end(); }

private:
  void addDescription(const std::string &name, const std::string &typeName,
                      const std::string &help, const std::string &defaultValue,
                      bool mandatory, ParameterDirection direction);

  std::vector<ParameterDescription> descriptions;
};

/// The part of a plug-in that declares its parameters.
class WithParameter {
public:
  const ParameterDescriptionList &getParameters() const { return parameters; }

  ParameterDescriptionList parameters;

protected:
  // Not a polymorphic base: only whole plug-ins are deleted.
  ~WithParameter() = default;

  template <typename T>
  void addInParameter(const std::string &name, const std::string &help,
                      const std::string &defaultValue, bool isMandatory = true) {
    parameters.add<T>(name, help, defaultValue, isMandatory, IN_PARAM);
  }
};

} // namespace vmr

#endif
