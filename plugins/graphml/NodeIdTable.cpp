/*
 * Maps id strings to node numbers by open addressing with linear probing. An insert makes room,
 * hashes the id, probes for it and, if it is new, appends its bytes, end offset and node; a find
 * hashes and probes the same way. Entries are never removed, so a probe can stop at the first
 * empty slot.
 */
#include "NodeIdTable.h"

#include <sodium.h>

#include <ostream>

#include <vemra/Log.h>

namespace graphml {

namespace {

/// The process's hash key, drawn once. sodium_init is safe to call again
/// and from any thread (1: done before); randombytes draws from the
/// system's generator either way.
struct HashKey {
  unsigned char bytes[crypto_shorthash_KEYBYTES];
  HashKey() {
    if (sodium_init() < 0)
      vmr::warning() << "GraphML: libsodium did not start; ids are hashed all the same" << std::endl;
    randombytes_buf(bytes, sizeof bytes);
  }
};

const HashKey &hashKey() {
  static const HashKey key;
  return key;
}

} // namespace

std::uint64_t keyedHash(std::string_view text) {
  unsigned char out[crypto_shorthash_BYTES];
  crypto_shorthash(out, reinterpret_cast<const unsigned char *>(text.data()), text.size(),
                   hashKey().bytes);
  std::uint64_t h = 0;
  for (unsigned i = 0; i < sizeof out; ++i)
    h = h << 8 | out[i];
  return h;
}

std::uint32_t NodeIdTable::hashOf(std::string_view id) {
  return static_cast<std::uint32_t>(keyedHash(id));
}

std::string_view NodeIdTable::idOf(std::uint32_t entry) const {
  return std::string_view(arena.data() + starts[entry], starts[entry + 1] - starts[entry]);
}

// Needs a power-of-two slot count for the mask and at least one empty slot, or the probe for an
// absent id would not end.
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
    // Stored ids are distinct, so the saved hash places each one without comparing bytes.
    std::size_t i = slot.hash & mask;
    while (slots[i].entry != 0)
      i = (i + 1) & mask;
    slots[i] = slot;
  }
}

bool NodeIdTable::insert(std::string_view id, std::uint32_t node) {
  // With 64 slots the 32nd entry still fits, while the 33rd (66 > 64) first doubles them to 128.
  if ((nodes.size() + 1) * 2 > slots.size())
    grow();
  const std::uint32_t hash = hashOf(id);
  const std::size_t at = slotOf(id, hash);
  if (slots[at].entry != 0)
    return false;
  arena.insert(arena.end(), id.begin(), id.end());
  starts.push_back(arena.size());
  nodes.push_back(node);
  // The size already counts the new node, so entry 0 is stored as 1.
  slots[at] = Slot{hash, static_cast<std::uint32_t>(nodes.size())};
  return true;
}

std::uint32_t NodeIdTable::find(std::string_view id) const {
  // Before the first insert the mask would wrap to all ones and the probe would read outside the
  // array.
  if (slots.empty())
    return ABSENT;
  const std::size_t at = slotOf(id, hashOf(id));
  return slots[at].entry == 0 ? ABSENT : nodes[slots[at].entry - 1];
}

} // namespace graphml
