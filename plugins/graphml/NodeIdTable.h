#ifndef GRAPHML_NODEIDTABLE_H
#define GRAPHML_NODEIDTABLE_H

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace graphml {

/// The hash of the plug-in's tables of document names: SipHash-2-4 (from
/// libsodium) under a key drawn at random once per process, so that no
/// document can choose ids that collide, whatever it knows of the code.
std::uint64_t keyedHash(std::string_view text);

/// keyedHash as a hasher of unordered containers.
struct KeyedHash {
  std::size_t operator()(std::string_view text) const { return std::size_t(keyedHash(text)); }
};

/// The document's node ids that are not of the form n<index>, mapped to
/// their nodes. Open addressing over one array of slots; the id bytes lie
/// back to back in one arena, so an id costs its bytes plus 16 bytes at most.
/// Lookups take constant expected time whatever the ids: the hash is keyed.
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

} // namespace graphml

#endif
