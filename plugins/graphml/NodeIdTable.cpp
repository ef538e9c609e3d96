#include "NodeIdTable.h"

namespace graphml {

// FNV-1a: ids are short, and most differ only in their last characters.
std::uint32_t NodeIdTable::hashOf(std::string_view id) {
  std::uint32_t h = 2166136261u;
  for (const char c : id) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return h;
}

std::string_view NodeIdTable::idOf(std::uint32_t entry) const {
  return std::string_view(arena.data() + starts[entry], starts[entry + 1] - starts[entry]);
}

std::size_t NodeIdTable::slotOf(std::string_view id, std::uint32_t hash) const {
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot &slot = slots[i];
    if (slot.entry == 0 || (slot.hash == hash && idOf(slot.entry - 1) == id))
      return i;
  }
}

// Kept at most half full, so that a probe meets an empty slot soon.
void NodeIdTable::grow() {
  std::vector<Slot> old;
  old.swap(slots);
  slots.assign(old.empty() ? 64 : old.size() * 2, Slot{0, 0});
  const std::size_t mask = slots.size() - 1;
  for (const Slot &slot : old) {
    if (slot.entry == 0)
      continue;
    std::size_t i = slot.hash & mask;
    while (slots[i].entry != 0)
      i = (i + 1) & mask;
    slots[i] = slot;
  }
}

bool NodeIdTable::insert(std::string_view id, std::uint32_t node) {
  if ((nodes.size() + 1) * 2 > slots.size())
    grow();
  const std::uint32_t hash = hashOf(id);
  const std::size_t at = slotOf(id, hash);
  if (slots[at].entry != 0)
    return false;
  arena.insert(arena.end(), id.begin(), id.end());
  starts.push_back(arena.size());
  nodes.push_back(node);
  slots[at] = Slot{hash, static_cast<std::uint32_t>(nodes.size())};
  return true;
}

std::uint32_t NodeIdTable::find(std::string_view id) const {
  if (slots.empty())
    return ABSENT;
  const std::size_t at = slotOf(id, hashOf(id));
  return slots[at].entry == 0 ? ABSENT : nodes[slots[at].entry - 1];
}

} // namespace graphml
