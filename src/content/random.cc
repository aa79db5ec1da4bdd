/*
 * Seeds a xorshift state from the clock and draws numbers from it, each draw moving the state one
 * step.
 */
#include "content/random.h"

namespace vt {

std::uint64_t seed_from_ticks(std::int64_t ticks) {
  if (ticks < kTicksTo1970) return 0x9E3779B97F4A7C12ULL;
  // Unsigned arithmetic: the product wraps modulo 2^64 instead of overflowing.
  std::uint64_t nanos = static_cast<std::uint64_t>(ticks - kTicksTo1970) * 100u;
  // The product stays a multiple of 4 even when it wraps, so XOR with an odd constant never gives
  // 0, a state that advance would keep at 0.
  return nanos ^ 0x9E3779B97F4A7C15ULL;
}

std::uint64_t clock_seed(const Clock& clock) { return seed_from_ticks(clock.now_ticks()); }

std::uint64_t advance(RandomState& rng) {
  std::uint64_t x = rng.state;
  x ^= x >> 12;
  x ^= x << 25;
  x ^= x >> 27;
  rng.state = x;
  return x;
}

std::uint64_t next_u64(RandomState& rng) { return advance(rng) * 0x2545F4914F6CDD1DULL; }

std::uint64_t pick_index(RandomState& rng, std::uint64_t count) { return next_u64(rng) % count; }

}  // namespace vt
