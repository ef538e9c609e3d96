/*
 * Turns Gephi's node attributes into view values and converts colours to and from hexadecimal
 * text. gephiNodesOf looks the properties up once by name and class, and the layout, size and
 * colour functions then read one node at a time through the pointers it found. A function that
 * returns false leaves its output argument untouched, so a caller can preset the value to fall
 * back on.
 */
#include "GraphMLVisual.h"

#include <cmath>
#include <cstring>

#include <vemra/DoubleProperty.h>
#include <vemra/Graph.h>
#include <vemra/IntegerProperty.h>
#include <vemra/StringProperty.h>

#include "ValueText.h"

namespace graphml {

namespace {

using textformats::hexDigit;

// A dynamic_cast of null gives null, so a missing property and one of another class end the same
// way.
const vmr::PropertyInterface *numberProperty(const vmr::Graph &root, const char *name) {
  const vmr::PropertyInterface *p = root.localProperty(name);
  return dynamic_cast<const vmr::DoubleProperty *>(p) != nullptr ||
                 dynamic_cast<const vmr::IntegerProperty *>(p) != nullptr
             ? p
             : nullptr;
}

const vmr::PropertyInterface *channelProperty(const vmr::Graph &root, const char *name) {
  return dynamic_cast<const vmr::IntegerProperty *>(root.localProperty(name));
}

// p must be non-null and come from numberProperty: whatever is not a DoubleProperty is cast to
// IntegerProperty unchecked.
double numberOf(const vmr::PropertyInterface *p, vmr::node n) {
  if (auto *reals = dynamic_cast<const vmr::DoubleProperty *>(p))
    return reals->getNodeValue(n);
  return double(static_cast<const vmr::IntegerProperty *>(p)->getNodeValue(n));
}

bool channelOf(const vmr::PropertyInterface *p, vmr::node n, unsigned char &channel) {
  const int v = static_cast<const vmr::IntegerProperty *>(p)->getNodeValue(n);
  // Tested before narrowing, as 256 would otherwise wrap to 0.
  if (v < 0 || v > 255)
    return false;
  channel = static_cast<unsigned char>(v);
  return true;
}

/// Whether a real is held by a float as it is.
bool finiteFloat(double v) { return std::isfinite(v) && std::fabs(v) <= 3.4028234663852886e38; }

} // namespace

GephiNodes gephiNodesOf(const vmr::Graph &root) {
  GephiNodes g;
  g.x = numberProperty(root, "x");
  g.y = numberProperty(root, "y");
  g.z = numberProperty(root, "z");
  g.size = numberProperty(root, "size");
  g.r = channelProperty(root, "r");
  g.g = channelProperty(root, "g");
  g.b = channelProperty(root, "b");
  g.label = dynamic_cast<const vmr::StringProperty *>(root.localProperty("label"));
  return g;
}

bool gephiLayout(const GephiNodes &gephi, vmr::node n, vmr::Coord &c) {
  if (gephi.x == nullptr || gephi.y == nullptr)
    return false;
  const double x = numberOf(gephi.x, n), y = numberOf(gephi.y, n);
  // A missing z still gives a layout, in the plane z = 0; x and y are both required.
  const double z = gephi.z == nullptr ? 0.0 : numberOf(gephi.z, n);
  if (!finiteFloat(x) || !finiteFloat(y) || !finiteFloat(z))
    return false;
  c = vmr::Coord(float(x), float(y), float(z));
  return true;
}

bool gephiSize(const GephiNodes &gephi, vmr::node n, vmr::Size &s) {
  if (gephi.size == nullptr)
    return false;
  const double v = numberOf(gephi.size, n);
  if (!finiteFloat(v))
    return false;
  s = vmr::Size(float(v), float(v), 0.0f);
  return true;
}

bool gephiColor(const GephiNodes &gephi, vmr::node n, vmr::Color &c) {
  if (gephi.r == nullptr || gephi.g == nullptr || gephi.b == nullptr)
    return false;
  unsigned char r, g, b;
  // The three channels are uninitialised until channelOf succeeds, so c is built only after all
  // have been read.
  if (!channelOf(gephi.r, n, r) || !channelOf(gephi.g, n, g) || !channelOf(gephi.b, n, b))
    return false;
  c = vmr::Color(r, g, b, 255);
  return true;
}

bool parseHexColor(std::string_view text, vmr::Color &color) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#')
    return false;
  unsigned char channels[4] = {0, 0, 0, 255};
  // Seven characters give three rounds and nine give four, so alpha keeps its preset 255 in the
  // short form. The odd length guarantees that each high digit has a low one.
  for (std::size_t i = 0; 1 + 2 * i < text.size(); ++i) {
    const int high = hexDigit(text[1 + 2 * i]), low = hexDigit(text[2 + 2 * i]);
    if (high < 0 || low < 0)
      return false;
    channels[i] = static_cast<unsigned char>(high * 16 + low);
  }
  color = vmr::Color(channels[0], channels[1], channels[2], channels[3]);
  return true;
}

std::size_t formatHexColor(const vmr::Color &color, char *buffer) {
  static const char digits[] = "0123456789ABCDEF";
  const unsigned char channels[4] = {color.r, color.g, color.b, color.a};
  // Opaque alpha can be dropped because parseHexColor restores it.
  const int count = color.a == 255 ? 3 : 4;
  buffer[0] = '#';
  for (int i = 0; i < count; ++i) {
    // High four bits first: 200 is 12 * 16 + 8, written "C8". No terminating null is added.
    buffer[1 + 2 * i] = digits[channels[i] >> 4];
    buffer[2 + 2 * i] = digits[channels[i] & 15];
  }
  return std::size_t(1 + 2 * count);
}

// The view points into name, which must outlive it.
std::string_view localName(const char *name) {
  const char *colon = std::strrchr(name, ':');
  return colon == nullptr ? std::string_view(name) : std::string_view(colon + 1);
}

} // namespace graphml
