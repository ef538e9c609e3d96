// The type names of the fifteen property classes, as VMRB files store them.

#include "BooleanProperty.h"
#include "BooleanVectorProperty.h"
#include "ColorProperty.h"
#include "ColorVectorProperty.h"
#include "CoordVectorProperty.h"
#include "DoubleProperty.h"
#include "DoubleVectorProperty.h"
#include "GraphProperty.h"
#include "IntegerProperty.h"
#include "IntegerVectorProperty.h"
#include "LayoutProperty.h"
#include "SizeProperty.h"
#include "SizeVectorProperty.h"
#include "StringProperty.h"
#include "StringVectorProperty.h"

namespace vmr {

const std::string GraphProperty::propertyTypename = "graph";
const std::string DoubleProperty::propertyTypename = "double";
const std::string LayoutProperty::propertyTypename = "layout";
const std::string SizeProperty::propertyTypename = "size";
const std::string ColorProperty::propertyTypename = "color";
const std::string IntegerProperty::propertyTypename = "integer";
const std::string BooleanProperty::propertyTypename = "boolean";
const std::string StringProperty::propertyTypename = "string";
const std::string SizeVectorProperty::propertyTypename = "size-list";
const std::string ColorVectorProperty::propertyTypename = "color-list";
const std::string CoordVectorProperty::propertyTypename = "coord-list";
const std::string DoubleVectorProperty::propertyTypename = "double-list";
const std::string IntegerVectorProperty::propertyTypename = "integer-list";
const std::string BooleanVectorProperty::propertyTypename = "boolean-list";
const std::string StringVectorProperty::propertyTypename = "string-list";

} // namespace vmr
