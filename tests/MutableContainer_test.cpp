/*
 * Checks a container that maps ids to values and keeps only those differing from a default, in an
 * array over the range of ids or in a hash. The stores steer it between the two forms, and the
 * tests read state, range and count through Inspected to see when it switches and what survives.
 * Typed tests repeat the basic behaviour for nine value types, with sample values from Samples;
 * later ones take the switching rule at its limits, equality within a tolerance, NaN defaults, a
 * corrupted state and the ascending walks. In most tests setAll comes first, since it fixes the
 * default that later stores are compared with.
 */
#include <vemra/MutableContainer.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vemra/Color.h>
#include <vemra/ElementId.h>
#include <vemra/Graph.h>
#include <vemra/Log.h>
#include <vemra/Vector.h>

using vmr::Color;
using vmr::Coord;
using vmr::MutableContainer;

// The host's own property classes hold these; every member must compile.
template class vmr::MutableContainer<double>;
template class vmr::MutableContainer<int>;
template class vmr::MutableContainer<Coord>;
template class vmr::MutableContainer<vmr::Graph *>;
template class vmr::MutableContainer<std::set<vmr::edge>>;
template class vmr::MutableContainer<std::vector<Coord>>;

namespace {

// Exposes the internals a test needs to observe, or to upset on purpose.
template <typename T>
struct Inspected : MutableContainer<T> {
  using MutableContainer<T>::vectValues;
  using MutableContainer<T>::minId;
  using MutableContainer<T>::maxId;
  using MutableContainer<T>::state;
  using MutableContainer<T>::vecttohash;
  using MutableContainer<T>::hashtovect;

  // Both this and inHashState are false once a test has put a foreign number into state.
  bool inVectorState() const { return state == MutableContainer<T>::VECT_STATE; }
  bool inHashState() const { return state == MutableContainer<T>::HASH_STATE; }
};

// Per value type: a default other than T() (so that setAll is seen to
// matter) and non-default values, distinct by k where the type allows it.
template <typename T>
struct Samples;

// The default has one element and the values two, so no k can produce the default by chance.
template <>
struct Samples<std::vector<std::string>> {
  static std::vector<std::string> dflt() { return {"d"}; }
  static std::vector<std::string> value(unsigned k) { return {"v", std::to_string(k)}; }
};
// Lengths run from 2 to 8, so none equals the default of length 1. Length and content together
// repeat after 14: k = 1 and k = 15 give the same list.
template <>
struct Samples<std::vector<bool>> {
  static std::vector<bool> dflt() { return {true}; }
  static std::vector<bool> value(unsigned k) { return std::vector<bool>(k % 7 + 2, k % 2 == 1); }
};
template <>
struct Samples<std::vector<int>> {
  static std::vector<int> dflt() { return {7}; }
  static std::vector<int> value(unsigned k) { return {int(k), -1}; }
};
template <>
struct Samples<std::vector<double>> {
  static std::vector<double> dflt() { return {0.5}; }
  static std::vector<double> value(unsigned k) { return {k + 0.25, 2.0}; }
};
template <>
struct Samples<std::vector<Coord>> {
  static std::vector<Coord> dflt() { return {Coord(1, 2, 3)}; }
  static std::vector<Coord> value(unsigned k) { return {Coord(float(k), 0, 0), Coord(0, 0, 1)}; }
};
// The first two channels carry k in base 256, which keeps values distinct up to 65535: 3000
// becomes (184, 11, 0). The second colour makes the list longer than the default.
template <>
struct Samples<std::vector<Color>> {
  static std::vector<Color> dflt() { return {Color(1, 2, 3, 4)}; }
  static std::vector<Color> value(unsigned k) { return {Color(k % 256, k / 256 % 256, 0), Color()}; }
};
template <>
struct Samples<std::string> {
  static std::string dflt() { return "default"; }
  static std::string value(unsigned k) { return "v" + std::to_string(k); }
};
// Only one value differs from the default, so for bool a misplaced slot shows only where a default
// and a held value are exchanged.
template <>
struct Samples<bool> {
  static bool dflt() { return true; }
  static bool value(unsigned) { return false; }
};
// The third channel is 1 in every value and 30 in the default, so the two never meet.
template <>
struct Samples<Color> {
  static Color dflt() { return Color(10, 20, 30, 40); }
  static Color value(unsigned k) { return Color(k % 256, k / 256 % 256, 1, 2); }
};

template <typename T>
class ContainerTyped : public ::testing::Test {
protected:
  // Members are initialised before this body runs, so d already has its value when it becomes the
  // default.
  ContainerTyped() { c.setAll(d); }
  // A value for id that depends on the id, so that a misplaced slot shows.
  static T at(unsigned id) { return Samples<T>::value(id); }

  const T d = Samples<T>::dflt();
  Inspected<T> c;
};

using ValueTypes =
    ::testing::Types<std::vector<std::string>, std::vector<bool>, std::vector<int>,
                     std::vector<double>, std::vector<Coord>, std::vector<Color>, std::string,
                     bool, Color>;
TYPED_TEST_SUITE(ContainerTyped, ValueTypes);

TYPED_TEST(ContainerTyped, NewContainerReadsItsDefaultEverywhere) {
  // Without setAll, the default is the value-initialised T.
  MutableContainer<TypeParam> fresh;
  EXPECT_EQ(fresh.get(3), TypeParam());

  // The fixture's base depends on the type parameter, so its members are found only through
  // this->; the reference saves repeating that.
  auto &c = this->c;
  // The last id is the largest usable one, just below the marker UINT_MAX.
  for (unsigned id : {0u, 1u, 17u, 4294967294u}) {
    // Starts at the wrong answer, so a get that never writes the flag would fail.
    bool notDefault = true;
    EXPECT_EQ(c.get(id), this->d);
    EXPECT_EQ(c.get(id, notDefault), this->d);
    EXPECT_FALSE(notDefault);
  }
  EXPECT_EQ(c.countNonDefault(), 0u);
  std::unique_ptr<vmr::IteratorValue> it(c.findAllValues(this->d, false));
  ASSERT_NE(it, nullptr);
  EXPECT_FALSE(it->hasNext());
  // Asking for the ids that do hold the default has no finite answer and gives null, unlike the
  // empty iterator above.
  EXPECT_EQ(c.findAllValues(this->d, true), nullptr);
}

TYPED_TEST(ContainerTyped, StoresReplacesAndErasesByContent) {
  auto &c = this->c;
  c.set(5, this->at(5));
  // Stored below the first id, so the range has to grow downwards as well.
  c.set(2, this->at(2));
  bool notDefault = false;
  EXPECT_EQ(c.get(5, notDefault), this->at(5));
  EXPECT_TRUE(notDefault);
  EXPECT_EQ(c.get(2), this->at(2));
  EXPECT_EQ(c.get(3, notDefault), this->d);
  EXPECT_FALSE(notDefault);
  EXPECT_EQ(c.countNonDefault(), 2u);

  // Replacing a held value must leave the count alone.
  c.set(5, this->at(9));
  EXPECT_EQ(c.get(5), this->at(9));
  EXPECT_EQ(c.countNonDefault(), 2u);

  // A fresh object equal to the default erases; erasing twice or outside
  // the range changes nothing.
  for (unsigned id : {5u, 5u, 1000u}) {
    c.set(id, Samples<TypeParam>::dflt());
    EXPECT_EQ(c.get(5, notDefault), this->d);
    EXPECT_FALSE(notDefault);
    EXPECT_EQ(c.countNonDefault(), 1u);
  }
  EXPECT_EQ(c.get(2), this->at(2));
}

TYPED_TEST(ContainerTyped, SwitchingFormsKeepsEveryValue) {
  auto &c = this->c;
  // Sparse ids push the container into the hash form...
  const std::vector<unsigned> sparse = {3000, 10, 2000, 500};
  for (unsigned id : sparse)
    c.set(id, this->at(id));
  ASSERT_TRUE(c.inHashState());
  for (unsigned id : sparse)
    EXPECT_EQ(c.get(id), this->at(id)) << id;
  EXPECT_EQ(c.get(11), this->d);

  // ...and filling the gaps brings it back, covering exactly 10..3000.
  for (unsigned id = 100; id < 1500; ++id)
    c.set(id, this->at(id));
  // At a density of 0.25 the way back needs more than 2991 * 0.25 * 1.5 = 1121.6 values, which the
  // 1400 stores in the gap pass.
  ASSERT_TRUE(c.inVectorState());
  EXPECT_EQ(c.minId, 10u);
  EXPECT_EQ(c.maxId, 3000u);
  // 3000 - 10 + 1 slots: the range counts both its ends.
  EXPECT_EQ(c.vectValues->size(), 2991u);
  // The loop wrote 1400 ids, 500 among them; 10, 2000 and 3000 lie outside it.
  EXPECT_EQ(c.countNonDefault(), 1403u);
  // Goes below and beyond the range too, where reads must give the default without touching the
  // array.
  for (unsigned id = 0; id < 3100; ++id) {
    const bool held = (id >= 100 && id < 1500) || id == 10 || id == 500 || id == 2000 || id == 3000;
    // Preset to the opposite of what is expected, so each call has to write the flag.
    bool notDefault = !held;
    EXPECT_EQ(c.get(id, notDefault), held ? this->at(id) : this->d) << id;
    EXPECT_EQ(notDefault, held) << id;
  }
}

TYPED_TEST(ContainerTyped, SetAllDropsEveryValueInEitherForm) {
  auto &c = this->c;
  const TypeParam e = this->at(77);
  for (bool sparse : {false, true}) {
    c.set(1, this->at(1));
    // Ids 1 and 4 stay in the array, as four ids are too few to switch; 1 and 5000 leave one held
    // value for 5000 ids, which moves the container to the hash.
    c.set(sparse ? 5000 : 4, this->at(4));
    ASSERT_EQ(c.inHashState(), sparse);
    c.setAll(e);
    EXPECT_TRUE(c.inVectorState());
    // Both ends at UINT_MAX mark an array without a range.
    EXPECT_EQ(c.minId, UINT_MAX);
    EXPECT_EQ(c.maxId, UINT_MAX);
    EXPECT_EQ(c.countNonDefault(), 0u);
    for (unsigned id : {0u, 1u, 4u, 5000u})
      EXPECT_EQ(c.get(id), e);
    // Restores the first default for the next pass. For bool, e is the same value as the ones
    // stored, so without this line the stores would count as erases.
    c.setAll(this->d);
  }
}

// 4294967295 is the no-id marker of minId/maxId; a store there would
// corrupt them, so it is ignored in both forms.
TYPED_TEST(ContainerTyped, IgnoresTheInvalidId) {
  auto &c = this->c;
  for (bool sparse : {false, true}) {
    // The second pass keeps id 3 from the first and adds 9000, which makes the range sparse. Hence
    // two values are expected there and one before.
    c.set(sparse ? 9000 : 3, this->at(3));
    const unsigned minBefore = c.minId, maxBefore = c.maxId;
    // Tries the invalid id with a value and then with the default, because storing and erasing
    // take different ways through set.
    c.set(UINT_MAX, this->at(1));
    c.set(UINT_MAX, this->d);
    EXPECT_EQ(c.inHashState(), sparse);
    EXPECT_EQ(c.minId, minBefore);
    EXPECT_EQ(c.maxId, maxBefore);
    EXPECT_EQ(c.countNonDefault(), sparse ? 2u : 1u);
    EXPECT_EQ(c.get(3), this->at(3));
    EXPECT_EQ(c.get(UINT_MAX), this->d);
  }
}

// --- the switching rule at its boundaries ---

TEST(MutableContainer, GrowsAtTheFrontWithDefaultSlots) {
  Inspected<std::string> c;
  c.setAll("");
  c.set(5, "five");
  c.set(2, "two");
  EXPECT_TRUE(c.inVectorState());
  EXPECT_EQ(c.minId, 2u);
  EXPECT_EQ(c.maxId, 5u);
  // Slots for ids 2 to 5, of which 3 and 4 are filled with the default and not counted.
  EXPECT_EQ(c.vectValues->size(), 4u);
  EXPECT_EQ(c.get(3), "");
  EXPECT_EQ(c.get(4), "");
  EXPECT_EQ(c.countNonDefault(), 2u);
}

TEST(MutableContainer, SwitchesBeforeTheStoreThatMakesItSparse) {
  Inspected<std::string> c;
  c.setAll("");
  c.set(0, "a");
  c.set(1, "b");
  // The range is taken with the new id and the count without the new value: 2 held values against
  // 100 * 0.25 = 25, so the container is a hash before "c" goes in.
  c.set(99, "c");
  EXPECT_TRUE(c.inHashState());
  EXPECT_EQ(c.countNonDefault(), 3u);
  EXPECT_EQ(c.minId, 0u);
  EXPECT_EQ(c.maxId, 99u);
  EXPECT_EQ(c.get(1), "b");
}

// Over ids 0..99 at density 0.25 the limit is 25: the vector form is left
// when fewer values are held before the store.
TEST(MutableContainer, VectorFormOverHundredIdsHoldsFromTwentyFiveValues) {
  const struct {
    unsigned count;
    bool hashed;
  } cases[] = {{24, true}, {25, false}};
  for (const auto &tc : cases) {
    Inspected<Color> c;
    c.setAll(Color());
    for (unsigned id = 0; id < tc.count; ++id)
      c.set(id, Color(1, 1, 1));
    ASSERT_TRUE(c.inVectorState());
    // Widens the range to 100 ids at once. With 24 values held the switch happens, with 25 it does
    // not, and the new value is added either way.
    c.set(99, Color(2, 2, 2));
    EXPECT_EQ(c.inHashState(), tc.hashed) << tc.count;
    EXPECT_EQ(c.countNonDefault(), tc.count + 1);
  }
}

// In the hash form over 0..99 the way back needs more than 37.5 values.
// Replacing a value re-evaluates the rule as a new store does.
TEST(MutableContainer, HashFormOverHundredIdsReturnsFromThirtyEightValues) {
  Inspected<Color> c;
  c.setAll(Color());
  c.set(0, Color(1, 1, 1));
  // One value held over a range of 100 ids is below 25, so this store moves to the hash.
  c.set(99, Color(1, 1, 1));
  ASSERT_TRUE(c.inHashState());
  // Adds ids 1 to 35 to 0 and 99 and stops at 37 values, the last count below the way back.
  for (unsigned id = 1; c.countNonDefault() < 37; ++id)
    c.set(id, Color(1, 1, 1));
  ASSERT_TRUE(c.inHashState());

  // A replacement weighs the 37 held values against 37.5 and stays.
  c.set(0, Color(3, 3, 3));
  EXPECT_TRUE(c.inHashState());
  // The rule still sees 37 values, as it runs before the store; only afterwards are there 38.
  c.set(50, Color(1, 1, 1));
  EXPECT_TRUE(c.inHashState());
  ASSERT_EQ(c.countNonDefault(), 38u);

  // Now 38 exceeds 37.5. Nothing is added, so the replacement alone brings the array back.
  c.set(0, Color(4, 4, 4));
  EXPECT_TRUE(c.inVectorState());
  EXPECT_EQ(c.countNonDefault(), 38u);
  EXPECT_EQ(c.minId, 0u);
  EXPECT_EQ(c.maxId, 99u);
  EXPECT_EQ(c.get(0), Color(4, 4, 4));
}

// bool has density 1/13: over 130 ids the limit is 10, the way back 15.
TEST(MutableContainer, BoolThresholdsOverHundredThirtyIds) {
  // The limit is 130 / 13 = 10: nine values fall below it and leave the array, ten do not.
  for (unsigned count : {9u, 10u}) {
    Inspected<bool> c;
    c.setAll(false);
    for (unsigned id = 0; id < count; ++id)
      c.set(id, true);
    c.set(129, true);
    EXPECT_EQ(c.inHashState(), count == 9) << count;
  }

  Inspected<bool> c;
  c.setAll(false);
  c.set(0, true);
  c.set(129, true);
  ASSERT_TRUE(c.inHashState());
  // Stops at 15 values, exactly on the limit for the way back, which has to be exceeded and not
  // just reached.
  for (unsigned id = 1; c.countNonDefault() < 15; ++id)
    c.set(id, true);
  c.set(0, true);
  EXPECT_TRUE(c.inHashState());
  // Weighed with 15 values held, so the form stays; the next store finds 16 and switches.
  c.set(100, true);
  c.set(0, true);
  EXPECT_TRUE(c.inVectorState());
  EXPECT_EQ(c.countNonDefault(), 16u);
}

TEST(MutableContainer, RangeOfTenIdsNeverSwitches) {
  for (unsigned last : {9u, 10u}) {
    Inspected<bool> c;
    c.setAll(false);
    c.set(0, true);
    // Erasing leaves id 0 in the range with no value held. With one value held, the store at 10
    // would not switch, since 1 is above 11 / 13; with none it does, and only the size of the
    // range decides.
    c.set(0, false);
    ASSERT_EQ(c.countNonDefault(), 0u);
    c.set(last, true);
    EXPECT_EQ(c.inHashState(), last == 10) << last;
  }
}

TEST(MutableContainer, ErasingNeverSwitchesNorMovesTheRange) {
  Inspected<std::string> c;
  c.setAll("");
  for (unsigned id = 0; id < 100; ++id)
    c.set(id, "x");
  for (unsigned id = 0; id < 100; ++id)
    c.set(id, std::string());
  // An array of 100 slots without a single value is far below the limit of 25, but the form is
  // weighed on stores of values only.
  EXPECT_TRUE(c.inVectorState());
  EXPECT_EQ(c.countNonDefault(), 0u);
  EXPECT_EQ(c.minId, 0u);
  EXPECT_EQ(c.maxId, 99u);
}

TEST(MutableContainer, SwitchWithoutValuesLeavesEmptyMarkers) {
  Inspected<std::string> c;
  c.setAll("d");
  c.set(4, "x");
  // Leaves a range of one id with no value in it, so the conversion has nothing to derive new ends
  // from.
  c.set(4, "d");
  c.vecttohash();
  EXPECT_TRUE(c.inHashState());
  EXPECT_EQ(c.minId, UINT_MAX);
  // An empty hash has its upper end at 0, while the empty array below has both ends at UINT_MAX;
  // code that tests for emptiness must know which form it is in.
  EXPECT_EQ(c.maxId, 0u);
  bool notDefault = true;
  EXPECT_EQ(c.get(0, notDefault), "d");
  EXPECT_FALSE(notDefault);
  EXPECT_EQ(c.get(4), "d");

  c.hashtovect();
  EXPECT_TRUE(c.inVectorState());
  EXPECT_EQ(c.minId, UINT_MAX);
  EXPECT_EQ(c.maxId, UINT_MAX);
  // A store after both conversions shows that the empty markers are understood as the start of a
  // new range.
  c.set(7, "y");
  EXPECT_EQ(c.get(7), "y");
  EXPECT_EQ(c.countNonDefault(), 1u);
}

TEST(MutableContainer, CoordinateListWithinToleranceOfTheDefaultIsAnErase) {
  const std::vector<Coord> dflt = {Coord(1, 2, 3), Coord(0, 0, 0)};
  // The two sizes lie on either side of the tolerance, and both signs are tried so that a
  // comparison without an absolute value would fail.
  const struct {
    float dx;
    bool erases;
  } cases[] = {{0.0003f, true}, {-0.0003f, true}, {0.0004f, false}, {-0.0004f, false}};
  for (const auto &tc : cases) {
    MutableContainer<std::vector<Coord>> c;
    c.setAll(dflt);
    // Puts a clearly different value in first, so that the following store has something to erase.
    c.set(4, {Coord(9, 9, 9)});
    c.set(4, {Coord(1 + tc.dx, 2 - tc.dx, 3), Coord(tc.dx, 0, -tc.dx)});
    EXPECT_EQ(c.countNonDefault(), tc.erases ? 0u : 1u) << tc.dx;
    bool notDefault;
    const std::vector<Coord> &read = c.get(4, notDefault);
    EXPECT_EQ(notDefault, !tc.erases) << tc.dx;
    if (tc.erases) {
      // Equal addresses show that the near-equal list was not kept: id 4 reads the same default
      // object as an id never stored.
      EXPECT_EQ(&read, &c.get(5)) << "the default itself is read back";
    }
  }
}

TEST(MutableContainer, HeapValuesStayInPlaceAcrossSwitches) {
  Inspected<std::string> c;
  c.setAll("");
  c.set(7, "seven");
  // Addresses are taken before any switch. Values of this type live on the heap and the forms hold
  // pointers to them, so a conversion moves the pointer and leaves the string where it is.
  const std::string *seven = &c.get(7);
  const std::string *dflt = &c.get(0);
  c.set(10000, "far");
  ASSERT_TRUE(c.inHashState());
  EXPECT_EQ(&c.get(7), seven);
  EXPECT_EQ(&c.get(0), dflt);
  // Brings the count to 8994 over 9994 ids, well above the 3747.75 needed to return to the array.
  for (unsigned id = 8; id < 9000; ++id)
    c.set(id, "near");
  ASSERT_TRUE(c.inVectorState());
  EXPECT_EQ(&c.get(7), seven);
  EXPECT_EQ(*seven, "seven");
  bool notDefault = false;
  EXPECT_EQ(&c.get(7, notDefault), seven);
}

// A real default that is NaN (a file may give one) must still be recognised in
// padding slots, or the count and the enumeration would report phantom values.
TEST(MutableContainer, NanDefaultOfARealIsRecognisedInEverySlot) {
  // NaN is unequal to itself, so a plain comparison with the default would never succeed.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  MutableContainer<double> c;
  c.setAll(nan);
  c.set(2, 1.5);
  c.set(6, 2.5);
  // Storing the default in an id that was never held must not count as a value, even when the
  // default is NaN.
  c.set(4, nan);
  EXPECT_EQ(c.countNonDefault(), 2u);
  bool notDefault = true;
  EXPECT_TRUE(std::isnan(c.get(3, notDefault)));
  EXPECT_FALSE(notDefault);
  std::unique_ptr<vmr::IteratorValue> it(c.findAllValues(nan, false));
  ASSERT_NE(it, nullptr);
  std::vector<unsigned int> ids;
  while (it->hasNext())
    ids.push_back(it->next());
  // The array spans ids 2 to 6; slots 3, 4 and 5 hold NaN and are passed over.
  EXPECT_EQ(ids, (std::vector<unsigned int>{2, 6}));
  // The same store on a held id is an erase and lowers the count.
  c.set(2, nan);
  EXPECT_EQ(c.countNonDefault(), 1u);
}

TEST(MutableContainer, DensityFollowsTheSlotSize) {
  // For bool, int and double the figures follow s / (s + 12) for a slot of s bytes: 1 / 13, 4 / 16
  // and 8 / 20. String and the list type stand at 0.25 regardless of their own size. The switching
  // tests above depend on these numbers.
  EXPECT_DOUBLE_EQ(vmr::StoredType<bool>::density, 1 / 13.0);
  EXPECT_DOUBLE_EQ(vmr::StoredType<Color>::density, 0.25);
  EXPECT_DOUBLE_EQ(vmr::StoredType<int>::density, 0.25);
  EXPECT_DOUBLE_EQ(vmr::StoredType<double>::density, 0.4);
  EXPECT_DOUBLE_EQ(vmr::StoredType<Coord>::density, 0.5);
  EXPECT_DOUBLE_EQ(vmr::StoredType<vmr::Graph *>::density, 0.4);
  EXPECT_DOUBLE_EQ(vmr::StoredType<std::string>::density, 0.25);
  EXPECT_DOUBLE_EQ(vmr::StoredType<std::vector<bool>>::density, 0.25);
}

// --- the serious-bug report ---

class ContainerBadState : public ::testing::Test {
protected:
  ContainerBadState() { vmr::setErrorStream(&log); }
  // Takes the stream away before the member log is destroyed, so later messages do not go to a
  // dead object.
  ~ContainerBadState() override { vmr::setErrorStream(nullptr); }

  // The lines written since the last call.
  std::vector<std::string> takeLines() {
    std::vector<std::string> lines;
    std::istringstream in(log.str());
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    // A report must end its line, or the next one would run into it and the number of lines would
    // be wrong.
    EXPECT_TRUE(log.str().empty() || log.str().back() == '\n');
    // Empties the log so that each call returns only the reports made since the one before.
    log.str("");
    return lines;
  }

  // The name is matched between "::" and "(", so a report from setAll does not pass for one from
  // set. The value type inside the angle brackets is left open.
  static ::testing::Matcher<std::string> reportFrom(const std::string &member) {
    return ::testing::AllOf(::testing::HasSubstr("MutableContainer<"),
                            ::testing::HasSubstr("::" + member + "("),
                            ::testing::EndsWith("unexpected state value (serious bug)"));
  }

  std::ostringstream log;
};

TEST_F(ContainerBadState, EveryOperationReportsOnceAndFallsBackToTheDefault) {
  using ::testing::ElementsAre;
  Inspected<bool> c;
  c.setAll(false);
  c.set(3, true);
  // Neither form's number. The value for id 3 is still owned by the array, but no operation can
  // tell where to look.
  c.state = 7;

  bool notDefault = true;
  EXPECT_FALSE(c.get(3));
  EXPECT_THAT(takeLines(), ElementsAre(reportFrom("get")));
  EXPECT_FALSE(c.get(3, notDefault));
  EXPECT_FALSE(notDefault);
  EXPECT_THAT(takeLines(), ElementsAre(reportFrom("get")));
  EXPECT_EQ(c.findAllValues(false, false), nullptr);
  EXPECT_THAT(takeLines(), ElementsAre(reportFrom("findAllValues")));

  // An erase does not weigh the forms; a store over more than 10 ids does.
  c.set(3, false);
  EXPECT_THAT(takeLines(), ElementsAre(reportFrom("set")));
  // Ids 3 to 20 make a range of 18, more than the ten below which the forms are not weighed, so
  // compress reports before set does.
  c.set(20, true);
  EXPECT_THAT(takeLines(), ElementsAre(reportFrom("compress"), reportFrom("set")));
  // Neither the erase nor the store took effect, so the count is still that of the single value
  // stored before the state was upset.
  EXPECT_EQ(c.countNonDefault(), 1u);

  // Reports once and puts the container back into a valid, empty array form, after which
  // everything works silently again.
  c.setAll(true);
  EXPECT_THAT(takeLines(), ElementsAre(reportFrom("setAll")));
  EXPECT_TRUE(c.inVectorState());
  EXPECT_EQ(c.countNonDefault(), 0u);
  EXPECT_TRUE(c.get(3));
  c.set(3, false);
  EXPECT_FALSE(c.get(3));
  EXPECT_THAT(takeLines(), ElementsAre());
}

// The destructor reports too, and still frees what the container owns
// (the sanitizer build would flag a leak).
TEST_F(ContainerBadState, DestructorReportsAndFreesEverything) {
  for (bool sparse : {false, true}) {
    auto *c = new Inspected<std::string>();
    c->setAll("d");
    c->set(1, "one");
    // Ids 1 and 2 stay in the array, 1 and 500 go to the hash, so the destructor is tried on
    // values held in either form.
    c->set(sparse ? 500 : 2, "two");
    ASSERT_EQ(c->inHashState(), sparse);
    c->state = -1;
    delete c;
    EXPECT_THAT(takeLines(), ::testing::ElementsAre(reportFrom("~MutableContainer")));
  }
}

} // namespace

// --- ascending walks of the non-default values ---

namespace {

// Collects what a walk visits below the limit, which is itself excluded. The visitor never asks to
// stop, so the walk must report that it ran to its end.
template <typename T>
std::vector<std::pair<unsigned int, T>> walked(const MutableContainer<T> &c,
                                               unsigned int limit = UINT_MAX) {
  std::vector<std::pair<unsigned int, T>> seen;
  EXPECT_TRUE(c.forEachNonDefault(limit, [&](unsigned int id, const T &value) {
    seen.emplace_back(id, value);
    return true;
  }));
  return seen;
}

} // namespace

TEST(MutableContainerWalk, VisitsAscendingInTheVectorState) {
  Inspected<int> c;
  c.setAll(7);
  // Stored out of order; the expected list is ascending, and the unused ids between 11 and 20 hold
  // the default 7 and are skipped.
  for (unsigned int id : {15u, 11u, 12u, 20u, 14u})
    c.set(id, int(id) * 2);
  c.set(12, 7); // back to the default: no longer visited
  ASSERT_TRUE(c.inVectorState());
  const std::vector<std::pair<unsigned int, int>> expected{{11, 22}, {14, 28}, {15, 30}, {20, 40}};
  EXPECT_EQ(walked(c), expected);
  EXPECT_EQ(c.countNonDefaultBelow(UINT_MAX), 4u);
}

TEST(MutableContainerWalk, VisitsAscendingInTheHashState) {
  Inspected<int> c;
  c.setAll(0);
  const std::vector<unsigned int> ids{900000, 5, 70000, 3, 123456789, 40};
  for (unsigned int id : ids)
    c.set(id, int(id % 1000) + 1);
  ASSERT_TRUE(c.inHashState());
  std::vector<std::pair<unsigned int, int>> expected;
  // The expected order comes from sorting the ids, as the hash itself keeps none.
  std::vector<unsigned int> sorted = ids;
  std::sort(sorted.begin(), sorted.end());
  for (unsigned int id : sorted)
    expected.emplace_back(id, int(id % 1000) + 1);
  EXPECT_EQ(walked(c), expected);
}

TEST(MutableContainerWalk, LimitLeavesOutHigherIdsAndCountsOnlyThoseBelow) {
  Inspected<double> vect;
  vect.setAll(0);
  // The added half keeps id 0 from holding 0, which is the default here and would not be visited.
  for (unsigned int id = 0; id < 20; ++id)
    vect.set(id, id + 0.5);
  Inspected<double> hash;
  hash.setAll(0);
  for (unsigned int id : {3u, 19u, 100000u})
    hash.set(id, id + 0.5);
  ASSERT_TRUE(vect.inVectorState());
  ASSERT_TRUE(hash.inHashState());
  EXPECT_EQ(walked(vect, 3), (std::vector<std::pair<unsigned int, double>>{
                                 {0, 0.5}, {1, 1.5}, {2, 2.5}}));
  EXPECT_EQ(vect.countNonDefaultBelow(3), 3u);
  EXPECT_EQ(vect.countNonDefaultBelow(20), 20u);
  EXPECT_EQ(walked(hash, 100000), (std::vector<std::pair<unsigned int, double>>{
                                      {3, 3.5}, {19, 19.5}}));
  // Moving the limit from 100000 to 100001 adds exactly the value at 100000.
  EXPECT_EQ(hash.countNonDefaultBelow(100000), 2u);
  EXPECT_EQ(hash.countNonDefaultBelow(100001), 3u);
  EXPECT_TRUE(walked(hash, 0).empty());
}

TEST(MutableContainerWalk, NanDefaultSlotsAreNotVisited) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  MutableContainer<double> c;
  c.setAll(nan);
  c.set(2, 1.5);
  c.set(6, 2.5);
  c.set(4, nan);
  c.set(3, 4.0);
  // Id 3 held a real value before it went back to NaN, id 4 never did, and id 5 is only padding;
  // all three must be passed over.
  c.set(3, nan);
  EXPECT_EQ(walked(c), (std::vector<std::pair<unsigned int, double>>{{2, 1.5}, {6, 2.5}}));
  EXPECT_EQ(c.countNonDefaultBelow(UINT_MAX), 2u);
}

// More entries than one ordering window, given in an order the map does not
// keep: every window continues right after the last id of the one before.
TEST(MutableContainerWalk, HashStateOrdersAcrossWindows) {
  Inspected<unsigned int> c;
  c.setAll(0);
  // Two full windows and a partial one, so the walk crosses a boundary twice and ends inside a
  // window.
  const unsigned int count = unsigned(2 * MutableContainer<unsigned int>::ORDER_WINDOW + 777);
  std::vector<unsigned int> ids;
  for (unsigned int i = 0; i < count; ++i)
    ids.push_back(i * 97 + 11);
  // A fixed seed gives the same insertion order on every run.
  std::mt19937 random(3);
  std::shuffle(ids.begin(), ids.end(), random);
  c.set(4000000000u, 1); // spans a range the array form never pays for
  for (unsigned int id : ids)
    c.set(id, id);
  ASSERT_TRUE(c.inHashState());
  unsigned int visited = 0;
  unsigned int last = 0;
  bool ordered = true;
  EXPECT_TRUE(c.forEachNonDefault(4000000000u, [&](unsigned int id, unsigned int value) {
    // The ids are evenly spaced, so the visit number alone tells the id due next: 11, 108, 205 and
    // so on. A skipped, repeated or misplaced id breaks the equality from there on. The limit
    // leaves out the far id 4000000000.
    ordered = ordered && id == visited * 97 + 11 && value == id && (visited == 0 || id > last);
    last = id;
    ++visited;
    return true;
  }));
  EXPECT_TRUE(ordered);
  EXPECT_EQ(visited, count);
}

TEST(MutableContainerWalk, StopsWhenTheVisitorSaysSo) {
  for (const bool hash : {false, true}) {
    SCOPED_TRACE(hash ? "hash state" : "vector state");
    Inspected<int> c;
    c.setAll(0);
    // Ids 1 to 30 are dense and stay in the array; multiplied by 100000 they are sparse from the
    // second store on.
    for (unsigned int id = 1; id <= 30; ++id)
      c.set(hash ? id * 100000 : id, 1);
    ASSERT_EQ(c.inHashState(), hash);
    unsigned int visited = 0;
    // The fifth visit returns false. The walk must pass that on as its own result and make no
    // sixth call.
    EXPECT_FALSE(c.forEachNonDefault(UINT_MAX, [&](unsigned int, int) { return ++visited < 5; }));
    EXPECT_EQ(visited, 5u);
  }
}

TEST(MutableContainerWalk, HeapValuesAreHandedOutByReference) {
  MutableContainer<std::string> c;
  c.setAll("");
  c.set(4, "four");
  c.set(1, "one");
  std::vector<const std::string *> seen;
  // The parameter has to be a reference: taken by value, the stored address would be that of a
  // local copy.
  c.forEachNonDefault(UINT_MAX, [&](unsigned int, const std::string &value) {
    seen.push_back(&value);
    return true;
  });
  ASSERT_EQ(seen.size(), 2u);
  // The same addresses as get returns, so the walk copies nothing, and id 1 comes first although
  // it was stored last.
  EXPECT_EQ(seen[0], &c.get(1));
  EXPECT_EQ(seen[1], &c.get(4));
}
