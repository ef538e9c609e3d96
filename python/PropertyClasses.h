#ifndef VEMRA_PYTHON_PROPERTYCLASSES_H
#define VEMRA_PYTHON_PROPERTYCLASSES_H

#include <string>

#include <vemra/BooleanProperty.h>
#include <vemra/BooleanVectorProperty.h>
#include <vemra/ColorProperty.h>
#include <vemra/ColorVectorProperty.h>
#include <vemra/CoordVectorProperty.h>
#include <vemra/DoubleProperty.h>
#include <vemra/DoubleVectorProperty.h>
#include <vemra/GraphProperty.h>
#include <vemra/IntegerProperty.h>
#include <vemra/IntegerVectorProperty.h>
#include <vemra/LayoutProperty.h>
#include <vemra/SizeProperty.h>
#include <vemra/SizeVectorProperty.h>
#include <vemra/StringProperty.h>
#include <vemra/StringVectorProperty.h>

namespace vemrapy {

template <class... P>
struct ClassList {
  /// Calls visit with a null pointer of the class whose type name is
  /// typeName; false when no class has it.
  template <class Visit>
  static bool withTypename(const std::string &typeName, Visit &&visit) {
    return ((typeName == P::propertyTypename ? (visit(static_cast<P *>(nullptr)), true) : false) || ...);
  }
};

/// The host's property classes.
typedef ClassList<vmr::GraphProperty, vmr::DoubleProperty, vmr::LayoutProperty, vmr::SizeProperty,
                  vmr::ColorProperty, vmr::IntegerProperty, vmr::BooleanProperty,
                  vmr::StringProperty, vmr::SizeVectorProperty, vmr::ColorVectorProperty,
                  vmr::CoordVectorProperty, vmr::DoubleVectorProperty,
                  vmr::IntegerVectorProperty, vmr::BooleanVectorProperty,
                  vmr::StringVectorProperty>
    PropertyClasses;

/// Calls visit with the property as its own class; false for a class the
/// host does not have.
template <class Visit>
bool withClassOf(vmr::PropertyInterface *property, Visit &&visit) {
  return PropertyClasses::withTypename(property->getTypename(), [&](auto *tag) {
    visit(*static_cast<std::remove_pointer_t<decltype(tag)> *>(property));
  });
}

} // namespace vemrapy

#endif
