#ifndef VMRB_TESTS_VMRBBUILDER_H
#define VMRB_TESTS_VMRBBUILDER_H

// Builds VMRB files byte by byte for the importer's tests.
//
// The builder knows the file layout and the host's value encodings on its own
// and shares no code with the reader or a writer, so that a test's input is an
// independent statement of the format. Every call appends and returns the
// builder, so a file reads as one chain:
//
//   VmrbBuilder b;
//   b.header(2, 1).edges({{0, 1}}).subGraphCount(0)
//    .propertyCount(1).propertyHead("viewColor", 0, TYPE_COLOR)
//    .colorValue(0, 0, 0, 255).colorValue(0, 0, 0, 255)
//    .valueCount(1).nodeRecord(1).colorValue(255, 0, 128, 255)
//    .valueCount(0)
//    .attributes(0, "");
//
// Nothing is checked: a test that wants a broken file writes one.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vmrbtest {

constexpr std::uint32_t VMRB_MAGIC = 0x22794C1B;
constexpr std::uint32_t NO_ID = 0xFFFFFFFFu;

// The type names of the fifteen property classes, in the order the reader
// tries them.
constexpr const char* TYPE_GRAPH = "graph";
constexpr const char* TYPE_DOUBLE = "double";
constexpr const char* TYPE_LAYOUT = "layout";
constexpr const char* TYPE_SIZE = "size";
constexpr const char* TYPE_COLOR = "color";
constexpr const char* TYPE_INTEGER = "integer";
constexpr const char* TYPE_BOOLEAN = "boolean";
constexpr const char* TYPE_STRING = "string";
constexpr const char* TYPE_SIZE_LIST = "size-list";
constexpr const char* TYPE_COLOR_LIST = "color-list";
constexpr const char* TYPE_COORD_LIST = "coord-list";
constexpr const char* TYPE_DOUBLE_LIST = "double-list";
constexpr const char* TYPE_INTEGER_LIST = "integer-list";
constexpr const char* TYPE_BOOLEAN_LIST = "boolean-list";
constexpr const char* TYPE_STRING_LIST = "string-list";

constexpr std::array<const char*, 15> TYPE_NAMES = {
    TYPE_GRAPH,       TYPE_DOUBLE,      TYPE_LAYOUT,       TYPE_SIZE,
    TYPE_COLOR,       TYPE_INTEGER,     TYPE_BOOLEAN,      TYPE_STRING,
    TYPE_SIZE_LIST,   TYPE_COLOR_LIST,  TYPE_COORD_LIST,   TYPE_DOUBLE_LIST,
    TYPE_INTEGER_LIST, TYPE_BOOLEAN_LIST, TYPE_STRING_LIST};

// A pair of ids: the two ends of an edge, or the first and last id of a range.
using IdPair = std::pair<std::uint32_t, std::uint32_t>;
using Coord = std::array<float, 3>;
using Rgba = std::array<std::uint8_t, 4>;

class VmrbBuilder {
public:
  // Plain fields, little-endian.
  VmrbBuilder& u8(std::uint8_t v);
  VmrbBuilder& u16(std::uint16_t v);
  VmrbBuilder& u32(std::uint32_t v);
  VmrbBuilder& i32(std::int32_t v);
  VmrbBuilder& f32(float v);
  VmrbBuilder& f64(double v);
  // Raw bytes, as they are.
  VmrbBuilder& bytes(const std::string& raw);
  // A u32 byte length, then the bytes.
  VmrbBuilder& str(const std::string& s);

  // Sections of the file.
  VmrbBuilder& header(std::uint32_t nodeCount, std::uint32_t edgeCount,
                      std::uint32_t magic = VMRB_MAGIC, std::uint8_t major = 1,
                      std::uint8_t minor = 0, std::uint16_t reserved = 0);
  // The edge records only; their count is the header's.
  VmrbBuilder& edges(const std::vector<IdPair>& ends);
  VmrbBuilder& subGraphCount(std::uint32_t n);
  VmrbBuilder& subgraph(std::uint32_t id, std::uint32_t parentId,
                        const std::vector<IdPair>& nodeRanges,
                        const std::vector<IdPair>& edgeRanges);
  VmrbBuilder& propertyCount(std::uint32_t n);
  // Name, graph id and type name; the two defaults and the value records follow.
  VmrbBuilder& propertyHead(const std::string& name, std::uint32_t graphId,
                            const std::string& typeName);
  VmrbBuilder& valueCount(std::uint32_t n);
  // The id that opens a value record; the value follows.
  VmrbBuilder& nodeRecord(std::uint32_t node);
  VmrbBuilder& edgeRecord(std::uint32_t edge);
  // A graph id, the data-set text as given, then ")".
  VmrbBuilder& attributes(std::uint32_t graphId, const std::string& dataSetText);

  // The smallest valid file: no nodes, edges, subgraphs or properties, and an
  // empty attribute record for the root.
  static VmrbBuilder emptyGraph();

  // Values in the binary form of each property type.
  VmrbBuilder& boolValue(bool v);
  VmrbBuilder& colorValue(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                          std::uint8_t a);
  VmrbBuilder& stringValue(const std::string& s);
  VmrbBuilder& doubleValue(double v);
  VmrbBuilder& intValue(std::int32_t v);
  VmrbBuilder& coordValue(float x, float y, float z);
  VmrbBuilder& graphIdValue(std::uint32_t graphId);
  // Written in the order given; the host writes ascending ids.
  VmrbBuilder& edgeSetValue(const std::vector<std::uint32_t>& edgeIds);
  VmrbBuilder& intList(const std::vector<std::int32_t>& v);
  VmrbBuilder& doubleList(const std::vector<double>& v);
  VmrbBuilder& coordList(const std::vector<Coord>& v);
  VmrbBuilder& colorList(const std::vector<Rgba>& v);
  VmrbBuilder& boolList(const std::vector<bool>& v);
  VmrbBuilder& stringList(const std::vector<std::string>& v);

  // A copy, so that a chain on a temporary builder leaves nothing dangling.
  std::string data() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }
  bool writeTo(const std::string& path) const;

private:
  std::string bytes_;
};

// Writes bytes to path, replacing the file; false when that fails.
bool writeFile(const std::string& path, const std::string& bytes);

// Lower-case hex pairs separated by single spaces: "1b 4c 79 22".
std::string hex(const std::string& bytes);

// A file path unique to the running test, in a folder of this process under the
// system's temporary directory. The folder and what is left in it are removed
// when the process exits.
std::string tempFilePath(const std::string& suffix = ".vmrb");

// A unique temporary path whose file is removed when the object goes.
class TempFile {
public:
  explicit TempFile(const std::string& suffix = ".vmrb");
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }

private:
  std::string path_;
};

} // namespace vmrbtest

#endif
