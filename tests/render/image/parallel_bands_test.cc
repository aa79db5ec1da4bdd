#include "render/image/parallel_bands.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vt {
namespace {

TEST(ParallelBands, EveryBandRunsOnceAlsoWhenNestedAndFromSeveralCallers) {
  // Four callers at once, each band starting a pass of its own inside the pool.
  constexpr std::size_t kOuter = 40, kInner = 25;
  std::vector<std::thread> callers;
  std::vector<std::vector<std::atomic<int>>> runs(4);
  for (auto& r : runs) r = std::vector<std::atomic<int>>(kOuter * kInner);
  for (std::size_t c = 0; c < runs.size(); ++c) {
    callers.emplace_back([&, c] {
      run_bands(kOuter, [&](std::size_t i) {
        run_bands(kInner, [&](std::size_t j) { runs[c][i * kInner + j].fetch_add(1); });
      });
    });
  }
  for (auto& t : callers) t.join();
  for (const auto& r : runs) {
    for (const auto& n : r) ASSERT_EQ(n.load(), 1);
  }
}

TEST(ParallelBands, AThrowingBandIsReportedAfterTheOthersEnded) {
  std::atomic<int> finished{0};
  EXPECT_THROW(run_bands(64,
                         [&](std::size_t i) {
                           if (i == 5) throw std::runtime_error("band 5");
                           finished.fetch_add(1);
                         }),
               std::runtime_error);
  EXPECT_EQ(finished.load(), 63);
  // The pool still works afterwards.
  std::atomic<int> again{0};
  run_bands(16, [&](std::size_t) { again.fetch_add(1); });
  EXPECT_EQ(again.load(), 16);
}

TEST(ParallelBands, CpuCountFollowsTheAffinityMask) {
  // A thread limited to one CPU (as under taskset -c) counts one, whatever the machine has.
  std::size_t limited = 0;
  std::thread t([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    if (sched_setaffinity(0, sizeof one, &one) == 0) limited = usable_cpu_count();
  });
  t.join();
  EXPECT_EQ(limited, 1u);
  cpu_set_t mine;
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  EXPECT_EQ(usable_cpu_count(), static_cast<std::size_t>(CPU_COUNT(&mine)));
}

}  // namespace
}  // namespace vt
