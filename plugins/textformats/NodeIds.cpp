/*
 * Maps a document's node names to node numbers, storing only the names that differ from the
 * canonical one. DocumentNodeIds answers canonical names by arithmetic against a count and sends
 * the rest to NodeIdTable, a linear-probing table whose slots point into parallel arrays of name
 * bytes, offsets and nodes. Its probing relies on a keyed hash, and insertion makes room before it
 * probes.
 */
#include "NodeIds.h"

#include <sodium.h>

#include <charconv>
#include <cstring>
#include <ostream>

#include <vemra/Log.h>

namespace textformats {

namespace {

/// The process's hash key, drawn once. sodium_init is safe to call again
/// and from any thread (1: done before); randombytes draws from the
/// system's generator either way.
struct HashKey {
  unsigned char bytes[crypto_shorthash_KEYBYTES];
  HashKey() {
    if (sodium_init() < 0)
      vmr::warning() << "libsodium did not start; document ids are hashed all the same" << std::endl;
    randombytes_buf(bytes, sizeof bytes);
  }
};

const HashKey &hashKey() {
  // The key must stay the same for the life of the process, because the tables keep hashes and
  // compare them with later ones.
  static const HashKey key;
  return key;
}

} // namespace

std::uint64_t keyedHash(std::string_view text) {
  unsigned char out[crypto_shorthash_BYTES];
  crypto_shorthash(out, reinterpret_cast<const unsigned char *>(text.data()), text.size(),
                   hashKey().bytes);
  std::uint64_t h = 0;
  // The first output byte ends up highest, whatever the machine's byte order.
  for (unsigned i = 0; i < sizeof out; ++i)
    h = h << 8 | out[i];
  return h;
}

// --- the table ----------------------------------------------------------------

std::uint32_t NodeIdTable::hashOf(std::string_view id) {
  // The low 32 bits are enough: slotOf compares the name's bytes whenever two hashes agree.
  return static_cast<std::uint32_t>(keyedHash(id));
}

std::string_view NodeIdTable::idOf(std::uint32_t entry) const {
  return std::string_view(arena.data() + starts[entry], starts[entry + 1] - starts[entry]);
}

// Needs a non-empty table, whose size is a power of two for the mask to work, and at least one
// empty slot, or the search for an absent name would not end.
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
    // The stored hash places the entry again without reading its name, and since entries are
    // distinct, the first empty slot will do.
    std::size_t i = slot.hash & mask;
    while (slots[i].entry != 0)
      i = (i + 1) & mask;
    slots[i] = slot;
  }
}

bool NodeIdTable::insert(std::string_view id, std::uint32_t node) {
  // Counts the name about to be added: with 64 slots the 33rd name gives 66 > 64 and doubles the
  // table. An empty table grows here too, before slotOf needs it.
  if ((nodes.size() + 1) * 2 > slots.size())
    grow();
  const std::uint32_t hash = hashOf(id);
  const std::size_t at = slotOf(id, hash);
  if (slots[at].entry != 0)
    return false;
  arena.insert(arena.end(), id.begin(), id.end());
  // The end of this name is the start of the next, so starts holds one more item than nodes.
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

// --- a document's names ------------------------------------------------------

std::uint32_t DocumentNodeIds::canonicalIndex(std::string_view digits) const {
  // Ten digits hold any 32-bit number and cannot overflow k. "07" is not canonical for 7 and is
  // looked up as a name of its own.
  if (digits.empty() || digits.size() > 10 || (digits[0] == '0' && digits.size() != 1))
    return ABSENT;
  std::uint64_t k = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9')
      return ABSENT;
    k = k * 10 + std::uint64_t(c - '0');
  }
  return k < canonical ? std::uint32_t(k) : ABSENT;
}

std::uint32_t DocumentNodeIds::find(std::string_view id) const {
  if (id.size() > prefix.size() && id.compare(0, prefix.size(), prefix) == 0) {
    const std::uint32_t k = canonicalIndex(id.substr(prefix.size()));
    if (k != ABSENT)
      return k;
  }
  // A name of canonical shape may still be here, if its number is not below the count.
  return others.find(id);
}

std::uint32_t DocumentNodeIds::find(const char *id) const {
  const char *digits = id;
  for (const char p : prefix) {
    // A name shorter than the prefix stops here at its terminating zero.
    if (*digits != p)
      return others.find(id);
    ++digits;
  }
  if (digits[0] >= '0' && digits[0] <= '9' && (digits[0] != '0' || digits[1] == '\0')) {
    std::uint64_t k = 0;
    int i = 0;
    for (; i < 10 && digits[i] >= '0' && digits[i] <= '9'; ++i)
      k = k * 10 + std::uint64_t(digits[i] - '0');
    // An eleventh digit leaves digits[i] non-zero, so the name goes to the table.
    if (digits[i] == '\0' && k < canonical)
      return std::uint32_t(k);
  }
  return others.find(id);
}

bool DocumentNodeIds::add(std::string_view id, std::uint32_t n, bool canonicalAllowed) {
  if (find(id) != ABSENT)
    return false;
  // The count grows only while it equals n. If nodes 0, 1 and 2 are "n0", "a" and "n2", it stays 1
  // and "n2" is stored in the table, as every later name will be.
  if (canonicalAllowed && canonical == n) {
    char digits[16];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, n);
    const std::string_view number(digits, std::size_t(r.ptr - digits));
    if (id.size() == prefix.size() + number.size() && id.compare(0, prefix.size(), prefix) == 0 &&
        id.substr(prefix.size()) == number) {
      ++canonical;
      return true;
    }
  }
  others.insert(id, n);
  return true;
}

std::string DocumentNodeIds::canonicalName(std::uint32_t n) const { return prefix + std::to_string(n); }

} // namespace textformats
