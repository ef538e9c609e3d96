#ifndef VEMRA_RENDER_PARALLEL_H
#define VEMRA_RENDER_PARALLEL_H

#include <algorithm>
#include <thread>
#include <vector>

namespace vmr {

/// The threads a step may use: the count asked for, or with 0 the machine's
/// cores, at most 16.
inline unsigned int threadsToUse(unsigned int asked) {
  if (asked != 0)
    return asked;
  return std::min(16u, std::max(1u, std::thread::hardware_concurrency()));
}

/// Runs body(begin, end) over [0, count) split into one contiguous range a
/// thread, or in the calling thread alone when the work is too small to be
/// worth the threads. Every index is handled by exactly one call, so a body
/// that writes only its own indices gives the same result however many
/// threads run.
template <typename Body>
void inParallel(unsigned int count, unsigned int threads, Body body, unsigned int smallest = 2048) {
  if (count < smallest || threads <= 1) {
    body(0u, count);
    return;
  }
  threads = std::min(threads, (count + smallest / 2 - 1) / (smallest / 2));
  std::vector<std::thread> workers;
  workers.reserve(threads);
  const unsigned int chunk = (count + threads - 1) / threads;
  for (unsigned int t = 1; t < threads; ++t) {
    const unsigned int begin = std::min(count, t * chunk);
    const unsigned int end = std::min(count, begin + chunk);
    workers.emplace_back([=] { body(begin, end); });
  }
  body(0u, std::min(count, chunk));
  for (std::thread &worker : workers)
    worker.join();
}

} // namespace vmr

#endif
