// The timing the bench programs share: how long one call takes, the
// process's CPU time, and the median of repeated runs (the middle two
// averaged for an even count).
#pragma once

#include <time.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace benchtiming {

inline double Seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// CPU seconds of this process, all its threads: beside the wall time it
// shows work that a second thread hid (on a two-core machine that is the
// wait) and, on a busy machine, what the wall time owes to others.
inline double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The figures of a benchmark timed against its floor in the same run: the
// medians of wall and CPU time and their ratios to the floor's, under the
// names scripts/bench gathers into its table.
template <class Counters>
void CountAgainstFloor(Counters& counters, const std::vector<double>& times,
                       const std::vector<double>& floors, const std::vector<double>& cpus,
                       const std::vector<double>& floorCpus) {
  counters["floor_ms"] = Median(floors) * 1000;
  counters["median_ms"] = Median(times) * 1000;
  counters["ratio"] = Median(times) / Median(floors);
  counters["cpu_ms"] = Median(cpus) * 1000;
  counters["floor_cpu_ms"] = Median(floorCpus) * 1000;
  counters["cpu_ratio"] = Median(cpus) / Median(floorCpus);
}

// Beside the ratio to a floor that flushes what it writes, the ratio to
// that floor without its flushes: what the flushes cost on this disk at
// this time shows in the difference.
template <class Counters>
void CountFloorFlushes(Counters& counters, const std::vector<double>& times,
                       const std::vector<double>& floors, const std::vector<double>& floorFlushes) {
  counters["floor_flush_ms"] = Median(floorFlushes) * 1000;
  std::vector<double> unflushed;
  for (std::size_t i = 0; i < floors.size() && i < floorFlushes.size(); ++i)
    unflushed.push_back(floors[i] - floorFlushes[i]);
  counters["ratio_unflushed"] = Median(times) / Median(unflushed);
}

}  // namespace benchtiming
