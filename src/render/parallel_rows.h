// Splitting a pass over the rows of a picture into bands that run on several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vt {

// Calls fn(first_row, end_row) for bands covering [0, rows): one band per megabyte of work, at
// most one per core (every band costs a thread's start and end), so small work stays on the
// calling thread. Returns when all are done.
void parallel_rows(std::uint32_t rows, std::size_t bytes_per_row,
                   const std::function<void(std::uint32_t, std::uint32_t)>& fn);

}  // namespace vt
