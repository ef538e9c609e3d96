/*
 * Checks the iterators of ids that a MutableContainer hands out, in both of its storage forms, and
 * the small helpers around them. A query goes through findAllValues, which returns an owning raw
 * pointer or null, and the tests either pass it to drain or hold it in a unique_ptr. The
 * parameterised fixture fills one container with the same ids as an array or as a hash, so each
 * expectation runs against both. The remaining tests cover matching by value type, the typed id
 * wrapper with its ownership of the inner iterator, and the value box.
 */
#include <vemra/IteratorValue.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vemra/Color.h>
#include <vemra/DataMem.h>
#include <vemra/ElementId.h>
#include <vemra/MutableContainer.h>
#include <vemra/Vector.h>

using vmr::Color;
using vmr::IteratorValue;
using vmr::MutableContainer;

namespace {

// Takes ownership of the iterator and deletes it on return. Null gives an empty list just as an
// exhausted iterator does, so a test that cares about the difference compares the pointer itself.
std::vector<unsigned> drain(IteratorValue *it) {
  std::unique_ptr<IteratorValue> owned(it);
  std::vector<unsigned> ids;
  while (owned && owned->hasNext())
    ids.push_back(owned->next());
  return ids;
}

// Works on its own copy, so the caller's list keeps the order in which the iterator gave the ids.
// The hash form promises no order, hence the comparisons through this function.
std::vector<unsigned> sorted(std::vector<unsigned> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

// A container over the same ids in either form: "x" at 2 and 7, "y" at 5,
// the default "" elsewhere. The hash form comes from a far store that is
// erased again, which leaves the range but not the entry behind.
struct StringContainer : ::testing::TestWithParam<bool> {
  StringContainer() {
    // The default has to be set first: setAll drops what is stored, and later stores are compared
    // with this default.
    c.setAll("");
    c.set(2, "x");
    c.set(5, "y");
    c.set(7, "x");
    if (hashed()) {
      c.set(100000, "far");
      c.set(100000, "");
    }
  }
  bool hashed() const { return GetParam(); }

  MutableContainer<std::string> c;
};

TEST_P(StringContainer, NonDefaultIdsComeOutOnceInEitherForm) {
  const std::vector<unsigned> ids = drain(c.findAllValues("", false));
  EXPECT_EQ(sorted(ids), (std::vector<unsigned>{2, 5, 7}));
  if (!hashed()) {
    EXPECT_EQ(ids, (std::vector<unsigned>{2, 5, 7})) << "the array is walked in id order";
  }
}

TEST_P(StringContainer, EqualMatchingYieldsExactlyTheIdsHoldingTheValue) {
  EXPECT_EQ(sorted(drain(c.findAllValues("x", true))), (std::vector<unsigned>{2, 7}));
  EXPECT_EQ(drain(c.findAllValues("z", true)), std::vector<unsigned>{});
}

// Only the array form holds default slots, so only it yields them when they
// differ from the target; neither form goes outside what it holds.
TEST_P(StringContainer, DifferentMatchingSeesOnlyWhatTheFormHolds) {
  // The array spans ids 2 to 7. Without the two "x" slots that leaves 3, 4, 5 and 6, of which only
  // 5 was stored; the hash has entries for 2, 5 and 7 alone, so 5 remains.
  const std::vector<unsigned> ids = sorted(drain(c.findAllValues("x", false)));
  const std::vector<unsigned> expected =
      hashed() ? std::vector<unsigned>{5} : std::vector<unsigned>{3, 4, 5, 6};
  EXPECT_EQ(ids, expected);
}

TEST_P(StringContainer, NoIteratorForTheIdsHoldingTheDefault) {
  // Every id never stored holds the default, a set the container cannot list from its own slots,
  // so the answer is null and not an empty iterator.
  EXPECT_EQ(c.findAllValues("", true), nullptr);
  EXPECT_EQ(c.findAllValues(std::string(), true), nullptr);
}

TEST_P(StringContainer, NextValueCopiesTheValueIntoTheBox) {
  std::unique_ptr<IteratorValue> it(c.findAllValues("", false));
  // The initial text differs from every stored value, so a nextValue that left the box alone would
  // show in the first pair.
  vmr::TypedValueContainer<std::string> box("stale");
  std::vector<std::pair<unsigned, std::string>> seen;
  while (it->hasNext()) {
    const unsigned id = it->nextValue(box);
    seen.emplace_back(id, box.value);
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::pair<unsigned, std::string>>{{2, "x"}, {5, "y"}, {7, "x"}}));
  it.reset();
  c.set(7, "changed");
  EXPECT_EQ(box.value, seen.back().second) << "the box holds its own copy";
}

INSTANTIATE_TEST_SUITE_P(BothForms, StringContainer, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return info.param ? "Hash" : "Vector";
                         });

TEST(IteratorValue, EmptyContainerYieldsNothing) {
  MutableContainer<Color> c;
  c.setAll(Color(1, 2, 3));
  std::unique_ptr<IteratorValue> it(c.findAllValues(Color(1, 2, 3), false));
  // Asking for ids that differ from the default is a valid query even when nothing is stored: the
  // iterator exists and is merely exhausted.
  ASSERT_NE(it, nullptr);
  EXPECT_FALSE(it->hasNext());
  // Every id reads a colour other than this one, yet none is given, because no slot is held.
  EXPECT_EQ(drain(c.findAllValues(Color(9, 9, 9), false)), std::vector<unsigned>{});
}

// By-value types match with their own equality and box by copy; a
// coordinate list matches within the coordinate tolerance.
TEST(IteratorValue, ByValueAndToleranceMatching) {
  MutableContainer<Color> colors;
  colors.setAll(Color());
  colors.set(4, Color(1, 0, 0));
  colors.set(6, Color(0, 1, 0));
  std::unique_ptr<IteratorValue> it(colors.findAllValues(Color(0, 1, 0), true));
  vmr::TypedValueContainer<Color> box;
  ASSERT_TRUE(it->hasNext());
  EXPECT_EQ(it->nextValue(box), 6u);
  EXPECT_EQ(box.value, Color(0, 1, 0));
  EXPECT_FALSE(it->hasNext());

  MutableContainer<std::vector<vmr::Coord>> lists;
  lists.setAll({});
  lists.set(1, {vmr::Coord(1, 1, 1)});
  lists.set(2, {vmr::Coord(1.0002f, 1, 1)});
  lists.set(3, {vmr::Coord(1.001f, 1, 1)});
  // An offset of 0.0002 in one coordinate still matches and 0.001 does not, so ids 1 and 2 come
  // out and 3 stays behind.
  EXPECT_EQ(drain(lists.findAllValues({vmr::Coord(1, 1, 1)}, true)),
            (std::vector<unsigned>{1, 2}));
}

// Counts the live instances, so that a leaked or doubly deleted inner
// iterator shows.
struct CountingIds : vmr::Iterator<unsigned int> {
  explicit CountingIds(std::vector<unsigned> ids) : ids(std::move(ids)) { ++alive; }
  ~CountingIds() override { --alive; }
  // Does no bounds check, so hasNext must have returned true before each call.
  unsigned int next() override { return ids[pos++]; }
  bool hasNext() override { return pos < ids.size(); }

  static int alive;
  std::vector<unsigned> ids;
  std::size_t pos = 0;
};
int CountingIds::alive = 0;

TEST(UINTIterator, GivesTypedIdsAndDeletesItsInner) {
  {
    // The wrapper owns the inner iterator from here on; the enclosing block ends its life before
    // the count is checked. Id 0 stands in the middle to show that it is an ordinary id and not an
    // end mark.
    vmr::UINTIterator<vmr::edge> edges(new CountingIds({4, 0, 9}));
    EXPECT_EQ(CountingIds::alive, 1);
    std::vector<vmr::edge> seen;
    while (edges.hasNext())
      seen.push_back(edges.next());
    EXPECT_EQ(seen, (std::vector<vmr::edge>{vmr::edge(4), vmr::edge(0), vmr::edge(9)}));
  }
  EXPECT_EQ(CountingIds::alive, 0);

  vmr::Iterator<vmr::node> *nodes = new vmr::UINTIterator<vmr::node>(new CountingIds({}));
  EXPECT_FALSE(nodes->hasNext());
  // Deletes through the base pointer, which reaches the inner iterator only by way of a virtual
  // destructor.
  delete nodes;
  EXPECT_EQ(CountingIds::alive, 0);
  // A wrapper without an inner iterator must survive construction and destruction; nothing else is
  // called on it.
  delete new vmr::UINTIterator<vmr::node>(nullptr);
}

TEST(TypedValueContainer, HoldsAnIndependentCopy) {
  std::vector<std::string> list = {"a", "b"};
  vmr::DataMem *box = new vmr::TypedValueContainer<std::vector<std::string>>(list);
  list[0] = "changed";
  EXPECT_EQ(static_cast<vmr::TypedValueContainer<std::vector<std::string>> *>(box)->value,
            (std::vector<std::string>{"a", "b"}));
  delete box;
  EXPECT_EQ(vmr::TypedValueContainer<Color>().value, Color());
}

} // namespace
