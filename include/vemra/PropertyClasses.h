#ifndef VEMRA_PROPERTYCLASSES_H
#define VEMRA_PROPERTYCLASSES_H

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

} // namespace vmr

#endif
