#ifndef GEXF_GEXFIDTABLE_H
#define GEXF_GEXFIDTABLE_H

#include <cstdint>
#include <string_view>
#include <vector>

namespace gexf {

/// The document's node ids that are not their node's index, mapped to their
/// nodes. Open addressing over one array of slots, the id bytes back to back
/// in one arena, so an id costs its bytes plus 16 bytes at most.
///
/// The hash is SipHash-1-3 under a key drawn at random once per process, so
/// a document cannot choose ids that collide: every lookup stays constant
/// time in expectation whatever the ids are.
class IdTable {
public:
  static constexpr std::uint32_t ABSENT = 0xFFFFFFFFu;

  /// False, nothing changed, when the id is already there.
  bool insert(std::string_view id, std::uint32_t node);
  /// The node of the id, or ABSENT.
  std::uint32_t find(std::string_view id) const;
  std::size_t size() const { return nodes.size(); }

  /// The keyed hash itself, for the tests.
  static std::uint64_t hashOf(std::string_view id);

private:
  struct Slot {
    std::uint32_t hash;
    /// 1 + the entry's index; 0 for an empty slot.
    std::uint32_t entry;
  };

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

} // namespace gexf

#endif
