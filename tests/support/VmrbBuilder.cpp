/*
 * Assembles the bytes of a graph file in memory and provides the temporary files that tests write
 * them to. Each builder call appends to one string and returns the builder, so the order of the
 * chained calls is the layout of the file. Integers and floats are broken down to single bytes,
 * lowest first. Counts and ids are written as given and not checked against what follows, so
 * keeping them consistent is up to the caller.
 */
#include "VmrbBuilder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace vmrbtest {

VmrbBuilder& VmrbBuilder::u8(std::uint8_t v) {
  bytes_.push_back(static_cast<char>(v));
  return *this;
}

// Low byte first: 0x1234 becomes 34 12.
VmrbBuilder& VmrbBuilder::u16(std::uint16_t v) {
  return u8(v & 0xFF).u8(v >> 8);
}

VmrbBuilder& VmrbBuilder::u32(std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8)
    u8((v >> shift) & 0xFF);
  return *this;
}

// The cast keeps the two's complement bits, so -1 is written as ff ff ff ff.
VmrbBuilder& VmrbBuilder::i32(std::int32_t v) {
  return u32(static_cast<std::uint32_t>(v));
}

// Floats go through their bit pattern so that the bytes are little-endian
// whatever the machine's order.
VmrbBuilder& VmrbBuilder::f32(float v) {
  std::uint32_t bits;
  // memcpy reads the bits without breaking the aliasing rules, as a pointer cast would; 1.0f is
  // 0x3f800000 and comes out as 00 00 80 3f.
  std::memcpy(&bits, &v, sizeof bits);
  return u32(bits);
}

VmrbBuilder& VmrbBuilder::f64(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  // The low word goes first, which makes the eight bytes little-endian as a whole.
  return u32(static_cast<std::uint32_t>(bits)).u32(static_cast<std::uint32_t>(bits >> 32));
}

// Adds no length, and keeps zero bytes inside raw.
VmrbBuilder& VmrbBuilder::bytes(const std::string& raw) {
  bytes_ += raw;
  return *this;
}

// The length counts bytes, not characters, and no terminator follows: "ab" gives 02 00 00 00 61
// 62.
VmrbBuilder& VmrbBuilder::str(const std::string& s) {
  return u32(static_cast<std::uint32_t>(s.size())).bytes(s);
}

VmrbBuilder& VmrbBuilder::header(std::uint32_t nodeCount, std::uint32_t edgeCount,
                                 std::uint32_t magic, std::uint8_t major,
                                 std::uint8_t minor, std::uint16_t reserved) {
  // Sixteen bytes. The counts lead the parameter list but come last in the file.
  return u32(magic).u8(major).u8(minor).u16(reserved).u32(nodeCount).u32(edgeCount);
}

// Writes the pairs alone; a caller that needs a count in front must append it first.
static VmrbBuilder& idPairs(VmrbBuilder& b, const std::vector<IdPair>& pairs) {
  for (const IdPair& p : pairs)
    b.u32(p.first).u32(p.second);
  return b;
}

VmrbBuilder& VmrbBuilder::edges(const std::vector<IdPair>& ends) {
  return idPairs(*this, ends);
}

VmrbBuilder& VmrbBuilder::subGraphCount(std::uint32_t n) { return u32(n); }

VmrbBuilder& VmrbBuilder::subgraph(std::uint32_t id, std::uint32_t parentId,
                                   const std::vector<IdPair>& nodeRanges,
                                   const std::vector<IdPair>& edgeRanges) {
  u32(id).u32(parentId);
  // The count is appended while the argument is evaluated, so it lands before the pairs. One node
  // range and no edge range make 8 + 4 + 8 + 4 = 24 bytes in all.
  idPairs(u32(static_cast<std::uint32_t>(nodeRanges.size())), nodeRanges);
  return idPairs(u32(static_cast<std::uint32_t>(edgeRanges.size())), edgeRanges);
}

VmrbBuilder& VmrbBuilder::propertyCount(std::uint32_t n) { return u32(n); }

VmrbBuilder& VmrbBuilder::propertyHead(const std::string& name, std::uint32_t graphId,
                                       const std::string& typeName) {
  // Stops after the type name; values are appended by the calls that follow.
  return str(name).u32(graphId).str(typeName);
}

VmrbBuilder& VmrbBuilder::valueCount(std::uint32_t n) { return u32(n); }
// Just the id: the value call for the property's type has to come next.
VmrbBuilder& VmrbBuilder::nodeRecord(std::uint32_t node) { return u32(node); }
VmrbBuilder& VmrbBuilder::edgeRecord(std::uint32_t edge) { return u32(edge); }

VmrbBuilder& VmrbBuilder::attributes(std::uint32_t graphId,
                                     const std::string& dataSetText) {
  // The text has no length in front, and the closing parenthesis is added here, so dataSetText
  // must leave it out.
  return u32(graphId).bytes(dataSetText).u8(')');
}

VmrbBuilder VmrbBuilder::emptyGraph() {
  VmrbBuilder b;
  // Sections in file order: 16 + 4 + 4 + 5 = 29 bytes.
  b.header(0, 0).subGraphCount(0).propertyCount(0).attributes(0, "");
  return b;
}

VmrbBuilder& VmrbBuilder::boolValue(bool v) { return u8(v ? 1 : 0); }

VmrbBuilder& VmrbBuilder::colorValue(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                     std::uint8_t a) {
  return u8(r).u8(g).u8(b).u8(a);
}

VmrbBuilder& VmrbBuilder::stringValue(const std::string& s) { return str(s); }
VmrbBuilder& VmrbBuilder::doubleValue(double v) { return f64(v); }
VmrbBuilder& VmrbBuilder::intValue(std::int32_t v) { return i32(v); }

VmrbBuilder& VmrbBuilder::coordValue(float x, float y, float z) {
  return f32(x).f32(y).f32(z);
}

VmrbBuilder& VmrbBuilder::graphIdValue(std::uint32_t graphId) { return u32(graphId); }

// Every list is a u32 element count followed by the elements back to back.
template <typename T, typename WriteElement>
static VmrbBuilder& list(VmrbBuilder& b, const std::vector<T>& v, WriteElement write) {
  // An empty list is therefore four zero bytes.
  b.u32(static_cast<std::uint32_t>(v.size()));
  for (const auto& element : v)
    write(b, element);
  return b;
}

VmrbBuilder& VmrbBuilder::edgeSetValue(const std::vector<std::uint32_t>& edgeIds) {
  return list(*this, edgeIds, [](VmrbBuilder& b, std::uint32_t e) { b.u32(e); });
}

VmrbBuilder& VmrbBuilder::intList(const std::vector<std::int32_t>& v) {
  return list(*this, v, [](VmrbBuilder& b, std::int32_t i) { b.i32(i); });
}

VmrbBuilder& VmrbBuilder::doubleList(const std::vector<double>& v) {
  return list(*this, v, [](VmrbBuilder& b, double d) { b.f64(d); });
}

VmrbBuilder& VmrbBuilder::coordList(const std::vector<Coord>& v) {
  return list(*this, v,
              [](VmrbBuilder& b, const Coord& c) { b.coordValue(c[0], c[1], c[2]); });
}

VmrbBuilder& VmrbBuilder::colorList(const std::vector<Rgba>& v) {
  return list(*this, v, [](VmrbBuilder& b, const Rgba& c) {
    b.colorValue(c[0], c[1], c[2], c[3]);
  });
}

VmrbBuilder& VmrbBuilder::boolList(const std::vector<bool>& v) {
  // One byte per flag, not packed bits: three flags take 4 + 3 = 7 bytes.
  return list(*this, v, [](VmrbBuilder& b, bool x) { b.boolValue(x); });
}

VmrbBuilder& VmrbBuilder::stringList(const std::vector<std::string>& v) {
  // Each string carries its own length inside the counted list, so {"a", ""} takes 4 + 5 + 4 = 13
  // bytes.
  return list(*this, v, [](VmrbBuilder& b, const std::string& s) { b.str(s); });
}

bool VmrbBuilder::writeTo(const std::string& path) const {
  return writeFile(path, bytes_);
}

bool writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a write that fails only then still shows in the stream state
  // returned below.
  out.close();
  return static_cast<bool>(out);
}

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  // Unsigned, because a negative char would index before the start of digits.
  for (unsigned char c : bytes) {
    if (!text.empty())
      text += ' ';
    text += digits[c >> 4];
    text += digits[c & 0xF];
  }
  return text;
}

namespace {

// The process's folder of temporary files, made on first use and removed with
// everything in it at exit.
class TempFolder {
public:
  TempFolder() {
    std::error_code ec;
    // The process id keeps test programs running at the same time out of each other's folder.
    path_ = std::filesystem::temp_directory_path(ec) /
            ("vmrb-tests-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path_, ec);
  }
  ~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

private:
  std::filesystem::path path_;
};

const TempFolder& tempFolder() {
  static const TempFolder folder;
  return folder;
}

// Test names of parameterised tests hold "/", which must not become a folder.
std::string fileNamePart(std::string name) {
  // Works on its own copy: "Sizes/Read.Ok/0" becomes "Sizes_Read.Ok_0".
  for (char& c : name)
    if (c == '/' || c == '\\')
      c = '_';
  return name;
}

} // namespace

std::string tempFilePath(const std::string& suffix) {
  // Shared by all tests of the process, so two calls within one test still get different names.
  // The first call, in test A.B with suffix ".bin", gives "A.B-0.bin"; outside a test the stem
  // stays "file".
  static std::atomic<unsigned> counter{0};
  std::string stem = "file";
  if (const ::testing::TestInfo* test =
          ::testing::UnitTest::GetInstance()->current_test_info())
    stem = fileNamePart(std::string(test->test_suite_name()) + "." + test->name());
  const std::string name = stem + "-" + std::to_string(counter++) + suffix;
  return (tempFolder().path() / name).string();
}

// Picks a name only; no file exists until something writes to the path.
TempFile::TempFile(const std::string& suffix) : path_(tempFilePath(suffix)) {}

TempFile::~TempFile() {
  std::error_code ec;
  // A file that was never written is no error here.
  std::filesystem::remove(path_, ec);
}

} // namespace vmrbtest
