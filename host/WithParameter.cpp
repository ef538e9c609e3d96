/*
 * Describes parameters and keeps the descriptions in the order they were added, one per name,
 * because addDescription looks the name up with find before it appends.
 */
#include <vemra/WithParameter.h>

namespace vmr {

ParameterDescription::ParameterDescription(const std::string &name, const std::string &typeName,
                                           const std::string &help,
                                           const std::string &defaultValue, bool mandatory,
                                           ParameterDirection direction)
    : name(name), typeName(typeName), help(help), defaultValue(defaultValue),
      mandatory(mandatory), direction(direction) {}

// Compares names one by one from the front and returns a pointer to the list's own element, not to
// a copy, or null when no name matches.
const ParameterDescription *ParameterDescriptionList::find(const std::string &name) const {
  for (const ParameterDescription &description : descriptions) {
    if (description.getName() == name)
      return &description;
  }
  return nullptr;
}

void ParameterDescriptionList::addDescription(const std::string &name,
                                              const std::string &typeName,
                                              const std::string &help,
                                              const std::string &defaultValue, bool mandatory,
                                              ParameterDirection direction) {
  // The first description of a name stays: adding "size" again with another default changes
  // nothing and tells the caller nothing.
  if (find(name) != nullptr)
    return;
  descriptions.emplace_back(name, typeName, help, defaultValue, mandatory, direction);
}

} // namespace vmr
