#ifndef TEXTFORMATS_NODEIDS_H
#define TEXTFORMATS_NODEIDS_H

// The names a document gives its nodes, mapped to the nodes as they are
// made, in constant expected time whatever the names.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace textformats {

/// The hash of the tables of document names: SipHash-2-4 (from libsodium)
/// under a key drawn at random once per process, so that no document can
/// choose names that collide, whatever it knows of the code.
std::uint64_t keyedHash(std::string_view text);

/// keyedHash as a hasher of unordered containers.
struct KeyedHash {
  std::size_t operator()(std::string_view text) const { return std::size_t(keyedHash(text)); }
};

/// Names mapped to nodes. Open addressing over one array of slots; the name
/// bytes lie back to back in one arena, so a name costs its bytes plus 16
/// bytes at most.
class NodeIdTable {
public:
  static constexpr std::uint32_t ABSENT = 0xFFFFFFFFu;

  /// False, nothing changed, when the id is already there.
  bool insert(std::string_view id, std::uint32_t node);
  /// The node of the id, or ABSENT.
  std::uint32_t find(std::string_view id) const;
  std::size_t size() const { return nodes.size(); }

private:
  struct Slot {
    std::uint32_t hash;
    /// 1 + the entry's index; 0 for an empty slot.
    std::uint32_t entry;
  };

  static std::uint32_t hashOf(std::string_view id);
  std::string_view idOf(std::uint32_t entry) const;
  void grow();
  /// The slot holding id, or the empty slot where it would go.
  std::size_t slotOf(std::string_view id, std::uint32_t hash) const;

  std::vector<Slot> slots;
  std::vector<char> arena;
  /// Entry i's id is arena[starts[i] .. starts[i + 1]).
  std::vector<std::uint64_t> starts{0};
  std::vector<std::uint32_t> nodes;
};

/// A document's node names as a reader meets them, node 0 first. Each
/// format has a canonical name of node k, a prefix and k in decimal without
/// leading zeros ("n7" in GraphML, "7" in GEXF and CSV): as long as every
/// node has its canonical name, the names cost nothing and need not be
/// kept; the others go into a NodeIdTable.
class DocumentNodeIds {
public:
  static constexpr std::uint32_t ABSENT = NodeIdTable::ABSENT;

  explicit DocumentNodeIds(std::string canonicalPrefix) : prefix(std::move(canonicalPrefix)) {}

  /// The node of the name, or ABSENT. The C string form finds a canonical
  /// name while it scans it, so that the common name costs no length count.
  std::uint32_t find(std::string_view id) const;
  std::uint32_t find(const char *id) const;

  /// Names node n, the next one. False, nothing changed, when a node has
  /// the name already. canonicalAllowed false ends the run of canonical
  /// names (the reader keeps every name from then on, as its own).
  bool add(std::string_view id, std::uint32_t n, bool canonicalAllowed = true);

  /// Nodes 0 ... canonicalCount() - 1 have their canonical names.
  std::uint32_t canonicalCount() const { return canonical; }
  /// The canonical name of node n.
  std::string canonicalName(std::uint32_t n) const;

private:
  /// The index of "<digits>" (without leading zeros) when below the
  /// canonical count, else ABSENT.
  std::uint32_t canonicalIndex(std::string_view digits) const;

  const std::string prefix;
  std::uint32_t canonical = 0;
  NodeIdTable others;
};

} // namespace textformats

#endif
