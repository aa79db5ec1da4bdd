// The one source of variety for a wallpaper: which quote, which pool first, which photo, which
// generated background. A xorshift64* generator; never a security primitive.
#pragma once

#include <cstdint>

#include "base/clock.h"

namespace vt {

// One state per apply (one per screen-saver run), handed down by mutable reference so that the
// draws of one apply form one sequence. Holds the raw xorshift value, never the multiplied output.
struct RandomState {
  std::uint64_t state = 0;
};

// The seed for a Windows file-time reading (100-ns ticks since 1601): the nanoseconds since 1970
// XOR 0x9E3779B97F4A7C15, or 0x9E3779B97F4A7C12 for any reading before 1970.
std::uint64_t seed_from_ticks(std::int64_t ticks);

// The seed for a new state, from the precise clock.
std::uint64_t clock_seed(const Clock& clock = system_clock());

// One xorshift step (12 right, 25 left, 27 right); the new state is stored and returned as is.
std::uint64_t advance(RandomState& rng);

// The ordinary draw: `advance`, then the new state times 0x2545F4914F6CDD1D (mod 2^64).
std::uint64_t next_u64(RandomState& rng);

// An index among `count` candidates (count >= 1): `next_u64` modulo count, bias accepted.
std::uint64_t pick_index(RandomState& rng, std::uint64_t count);

}  // namespace vt
