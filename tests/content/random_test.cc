/*
 * Pins the random numbers to known values, from the clock reading through the seed to the stored
 * state and the index drawn, so that a change to the arithmetic shows.
 */
#include "content/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace vt {
namespace {

TEST(RandomSeed, ClockReadingsGiveTheKnownSeeds) {
  // One tick is 100 ns, so one tick past 1970 gives n = 100 = 0x64, and 0x15 xor 0x64 makes the
  // last byte 0x71.
  struct Case {
    std::int64_t ticks;
    std::uint64_t seed;
  } cases[] = {
      {std::numeric_limits<std::int64_t>::min(), 0x9E3779B97F4A7C12ULL},
      {0, 0x9E3779B97F4A7C12ULL},
      {kTicksTo1970 - 1, 0x9E3779B97F4A7C12ULL},  // every reading before 1970
      {kTicksTo1970, 0x9E3779B97F4A7C15ULL},      // n = 0
      {kTicksTo1970 + 1, 0x9E3779B97F4A7C71ULL},  // n = 100
      // The nanosecond product wraps modulo 2^64 instead of overflowing.
      {std::numeric_limits<std::int64_t>::max(), 0xC051FD4DCCDF8389ULL},
  };
  for (const Case& c : cases) EXPECT_EQ(seed_from_ticks(c.ticks), c.seed) << c.ticks;
}

TEST(RandomSeed, ComesFromTheClockInNanoseconds) {
  FixedClock clock(1'700'000'000'000);
  std::uint64_t first = clock_seed(clock);
  EXPECT_EQ(first, seed_from_ticks(clock.now_ticks()));
  clock.advance_ms(1);
  EXPECT_NE(clock_seed(clock), first);
}

TEST(RandomDraw, AdvanceStoresTheRawStateAndNextMultipliesIt) {
  RandomState raw{0x9E3779B97F4A7C15ULL};
  EXPECT_EQ(advance(raw), 0x03F721DFFE39B342ULL);
  EXPECT_EQ(raw.state, 0x03F721DFFE39B342ULL);

  RandomState drawn{0x9E3779B97F4A7C15ULL};
  EXPECT_EQ(next_u64(drawn), 0x0D83B3E29A21487AULL);
  EXPECT_EQ(drawn.state, 0x03F721DFFE39B342ULL);  // the product is never stored
}

TEST(RandomDraw, PickIsTheDrawModuloTheCount) {
  RandomState a{12345};
  RandomState b{12345};
  // The pick must use up one draw for a count of 1 as well, or the two states would part and the
  // later counts would fail.
  for (std::uint64_t count : {1u, 2u, 3u, 7u, 1000u})
    EXPECT_EQ(pick_index(a, count), next_u64(b) % count);
}

}  // namespace
}  // namespace vt
