#ifndef VEMRA_PROPERTYCLASSES_H
#define VEMRA_PROPERTYCLASSES_H

#include <string>
#include <type_traits>
#include <utility>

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

namespace vmr {

/// A list of property classes, carried as a type: a function template that
/// takes one as an argument, `template <typename... P> f(PropertyClassList<P...>)`,
/// gets the classes as its pack.
template <typename... P>
struct PropertyClassList {};

/// The host's fifteen property classes, the ones a file can name by their
/// type names. No one of them derives from another, so a dynamic_cast finds
/// at most one, and their type names are all different.
typedef PropertyClassList<GraphProperty, DoubleProperty, LayoutProperty, SizeProperty,
                          ColorProperty, IntegerProperty, BooleanProperty, StringProperty,
                          SizeVectorProperty, ColorVectorProperty, CoordVectorProperty,
                          DoubleVectorProperty, IntegerVectorProperty, BooleanVectorProperty,
                          StringVectorProperty>
    PropertyClasses;

/// Calls visit with a null pointer of the class of the list whose type name
/// is typeName (a tag that names the class); false when none has it.
template <typename Visit, typename... P>
bool withClassNamed(const std::string &typeName, Visit &&visit, PropertyClassList<P...>) {
  return ((typeName == P::propertyTypename ? (visit(static_cast<P *>(nullptr)), true) : false) || ...);
}

/// The same over the host's classes.
template <typename Visit>
bool withClassNamed(const std::string &typeName, Visit &&visit) {
  return withClassNamed(typeName, std::forward<Visit>(visit), PropertyClasses());
}

/// Calls visit with the property as its own class; false for a property of
/// a class the host does not have.
template <typename Visit>
bool withClassOf(PropertyInterface &property, Visit &&visit) {
  return withClassNamed(property.getTypename(), [&](auto *tag) {
    visit(*static_cast<std::remove_pointer_t<decltype(tag)> *>(&property));
  });
}

} // namespace vmr

#endif
