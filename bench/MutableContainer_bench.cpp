// set and get of MutableContainer over three id patterns: ascending (the
// import's order), a shuffled dense range (array form) and ids scattered
// over a range a thousand times wider than their number (hash form); for a
// by-value type (Color) and a heap-stored one (std::string).

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <vemra/Color.h>
#include <vemra/MutableContainer.h>

namespace {

enum Pattern { ASCENDING, RANDOM_DENSE, RANDOM_SPARSE };

std::vector<unsigned> makeIds(Pattern pattern, unsigned count) {
  std::vector<unsigned> ids(count);
  std::mt19937 random(12345);
  switch (pattern) {
  case ASCENDING:
    std::iota(ids.begin(), ids.end(), 0u);
    break;
  case RANDOM_DENSE:
    std::iota(ids.begin(), ids.end(), 0u);
    std::shuffle(ids.begin(), ids.end(), random);
    break;
  case RANDOM_SPARSE: {
    std::uniform_int_distribution<unsigned> anywhere(0, count * 1000u);
    for (unsigned &id : ids)
      id = anywhere(random);
    break;
  }
  }
  return ids;
}

template <typename T>
struct Values;
template <>
struct Values<vmr::Color> {
  static vmr::Color dflt() { return vmr::Color(); }
  static vmr::Color value(unsigned id) { return vmr::Color(id % 256, 1, 2); }
};
template <>
struct Values<std::string> {
  static std::string dflt() { return std::string(); }
  static std::string value(unsigned) { return "a node label"; }
};

void reportPerOperation(benchmark::State &state, unsigned count) {
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["per_op"] =
      benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate |
                                    benchmark::Counter::kInvert);
}

// Fills a fresh container; its destruction is part of the measured time.
template <typename T, Pattern P>
void BM_Set(benchmark::State &state) {
  const unsigned count = unsigned(state.range(0));
  const std::vector<unsigned> ids = makeIds(P, count);
  for (auto _ : state) {
    vmr::MutableContainer<T> c;
    c.setAll(Values<T>::dflt());
    for (unsigned id : ids)
      c.set(id, Values<T>::value(id));
    benchmark::DoNotOptimize(c.countNonDefault());
  }
  reportPerOperation(state, count);
}

// Reads every id that was set, in the order it was set.
template <typename T, Pattern P>
void BM_Get(benchmark::State &state) {
  const unsigned count = unsigned(state.range(0));
  const std::vector<unsigned> ids = makeIds(P, count);
  vmr::MutableContainer<T> c;
  c.setAll(Values<T>::dflt());
  for (unsigned id : ids)
    c.set(id, Values<T>::value(id));
  for (auto _ : state) {
    for (unsigned id : ids)
      benchmark::DoNotOptimize(c.get(id));
  }
  reportPerOperation(state, count);
}

constexpr int COUNT = 1 << 16;

} // namespace

BENCHMARK_TEMPLATE(BM_Set, vmr::Color, ASCENDING)->Arg(COUNT);
BENCHMARK_TEMPLATE(BM_Set, vmr::Color, RANDOM_DENSE)->Arg(COUNT);
BENCHMARK_TEMPLATE(BM_Set, vmr::Color, RANDOM_SPARSE)->Arg(COUNT);
BENCHMARK_TEMPLATE(BM_Set, std::string, ASCENDING)->Arg(COUNT);
BENCHMARK_TEMPLATE(BM_Set, std::string, RANDOM_DENSE)->Arg(COUNT);
BENCHMARK_TEMPLATE(BM_Set, std::string, RANDOM_SPARSE)->Arg(COUNT);
BENCHMARK_TEMPLATE(BM_Get, vmr::Color, ASCENDING)->Arg(COUNT);
BENCHMARK_TEMPLATE(BM_Get, vmr::Color, RANDOM_DENSE)->Arg(COUNT);
BENCHMARK_TEMPLATE(BM_Get, vmr::Color, RANDOM_SPARSE)->Arg(COUNT);
BENCHMARK_TEMPLATE(BM_Get, std::string, ASCENDING)->Arg(COUNT);
BENCHMARK_TEMPLATE(BM_Get, std::string, RANDOM_DENSE)->Arg(COUNT);
BENCHMARK_TEMPLATE(BM_Get, std::string, RANDOM_SPARSE)->Arg(COUNT);
