/*
 * Maps ids to 32-bit node numbers through a hash table with linear probing. insert and find both
 * hash the id under one process-wide key, cut the hash to 32 bits and let slotOf walk the slots. A
 * slot refers to an entry, whose bytes lie in the arena between two starts and whose node sits in
 * nodes. insert grows the slots before it probes, since slotOf stops only at a match or at an
 * empty slot.
 */
#include "GexfIdTable.h"

#include <sys/random.h>

#include <chrono>
#include <cstring>
#include <random>

namespace gexf {

namespace {

struct SipKey {
  std::uint64_t k0, k1;
};

/// 128 random bits from the kernel; should it refuse, from the clock and
/// the address space's layout, which a document cannot know either.
SipKey randomKey() {
  SipKey key{0, 0};
  // Anything but the full 16 bytes, an error's -1 included, falls through to the clock.
  if (getrandom(&key, sizeof key, 0) == ssize_t(sizeof key))
    return key;
  std::seed_seq seed{std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()),
                     std::uint64_t(reinterpret_cast<std::uintptr_t>(&key))};
  std::mt19937_64 mix(seed);
  key.k0 = mix();
  key.k1 = mix();
  return key;
}

const SipKey &processKey() {
  static const SipKey key = randomKey();
  return key;
}

inline std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

inline void sipRound(std::uint64_t &v0, std::uint64_t &v1, std::uint64_t &v2, std::uint64_t &v3) {
  v0 += v1;
  v1 = rotl(v1, 13);
  v1 ^= v0;
  v0 = rotl(v0, 32);
  v2 += v3;
  v3 = rotl(v3, 16);
  v3 ^= v2;
  v0 += v3;
  v3 = rotl(v3, 21);
  v3 ^= v0;
  v2 += v1;
  v1 = rotl(v1, 17);
  v1 ^= v2;
  v2 = rotl(v2, 32);
}

/// SipHash-1-3: one round per word, three at the end.
std::uint64_t sipHash13(const SipKey &key, const unsigned char *bytes, std::size_t size) {
  std::uint64_t v0 = 0x736f6d6570736575ull ^ key.k0;
  std::uint64_t v1 = 0x646f72616e646f6dull ^ key.k1;
  std::uint64_t v2 = 0x6c7967656e657261ull ^ key.k0;
  std::uint64_t v3 = 0x7465646279746573ull ^ key.k1;
  const std::size_t whole = size & ~std::size_t(7);
  for (std::size_t i = 0; i < whole; i += 8) {
    std::uint64_t m;
    std::memcpy(&m, bytes + i, 8); // little-endian machines only, as the build is
    v3 ^= m;
    sipRound(v0, v1, v2, v3);
    v0 ^= m;
  }
  // The final word carries the length modulo 256 in its top byte and the 0 to 7 left-over bytes
  // below it; for 11 bytes, whole is 8 and bytes 8 to 10 fill the low three.
  std::uint64_t last = std::uint64_t(size & 0xFF) << 56;
  for (std::size_t i = whole; i < size; ++i)
    last |= std::uint64_t(bytes[i]) << (8 * (i - whole));
  v3 ^= last;
  sipRound(v0, v1, v2, v3);
  v0 ^= last;
  v2 ^= 0xFF;
  sipRound(v0, v1, v2, v3);
  sipRound(v0, v1, v2, v3);
  sipRound(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

} // namespace

std::uint64_t IdTable::hashOf(std::string_view id) {
  return sipHash13(processKey(), reinterpret_cast<const unsigned char *>(id.data()), id.size());
}

std::string_view IdTable::idOf(std::uint32_t entry) const {
  return std::string_view(arena.data() + starts[entry], starts[entry + 1] - starts[entry]);
}

std::size_t IdTable::slotOf(std::string_view id, std::uint32_t hash) const {
  // The slot count is a power of two (64, then doubled), so a mask does for a modulo. It must not
  // be 0 here: find checks that and insert grows first.
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot &slot = slots[i];
    if (slot.entry == 0 || (slot.hash == hash && idOf(slot.entry - 1) == id))
      return i;
  }
}

// Kept at most half full, so that a probe meets an empty slot soon.
void IdTable::grow() {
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

bool IdTable::insert(std::string_view id, std::uint32_t node) {
  // Counts the entry about to come: with 64 slots the 33rd insertion makes 66 > 64 and doubles
  // them to 128.
  if ((nodes.size() + 1) * 2 > slots.size())
    grow();
  const std::uint32_t hash = std::uint32_t(hashOf(id));
  const std::size_t at = slotOf(id, hash);
  if (slots[at].entry != 0)
    return false;
  arena.insert(arena.end(), id.begin(), id.end());
  starts.push_back(arena.size());
  nodes.push_back(node);
  slots[at] = Slot{hash, static_cast<std::uint32_t>(nodes.size())};
  return true;
}

std::uint32_t IdTable::find(std::string_view id) const {
  if (slots.empty())
    return ABSENT;
  const std::size_t at = slotOf(id, std::uint32_t(hashOf(id)));
  return slots[at].entry == 0 ? ABSENT : nodes[slots[at].entry - 1];
}

} // namespace gexf
