// The type names of the fifteen property classes, as VMRB files store them.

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

// Files already written hold this text, so a changed string would no longer match them. As
// std::string objects these may be set up only at program start, in no fixed order relative to
// other source files, so static initialisers elsewhere cannot rely on them.
const std::string GraphProperty::propertyTypename = "graph";
const std::string DoubleProperty::propertyTypename = "double";
// The scalar name does not predict the list name: the counterpart of "layout" is "coord-list", not
// "layout-list".
const std::string LayoutProperty::propertyTypename = "layout";
const std::string SizeProperty::propertyTypename = "size";
const std::string ColorProperty::propertyTypename = "color";
const std::string IntegerProperty::propertyTypename = "integer";
const std::string BooleanProperty::propertyTypename = "boolean";
const std::string StringProperty::propertyTypename = "string";
// The list types end in "-list" with a hyphen, and the whole string is the name, so "size" and
// "size-list" are different types.
const std::string SizeVectorProperty::propertyTypename = "size-list";
const std::string ColorVectorProperty::propertyTypename = "color-list";
const std::string CoordVectorProperty::propertyTypename = "coord-list";
const std::string DoubleVectorProperty::propertyTypename = "double-list";
const std::string IntegerVectorProperty::propertyTypename = "integer-list";
const std::string BooleanVectorProperty::propertyTypename = "boolean-list";
const std::string StringVectorProperty::propertyTypename = "string-list";

} // namespace vmr
