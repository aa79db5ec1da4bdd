// Splitting a pass over the rows of a picture into bands that run on several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vt {

// Calls fn(first_row, end_row) for bands covering [0, rows) on the process's worker pool: one
// band per 256 KiB of work, at most two per worker, so small work stays on the calling thread.
// Returns when all are done.
void parallel_rows(std::uint32_t rows, std::size_t bytes_per_row,
                   const std::function<void(std::uint32_t, std::uint32_t)>& fn);

}  // namespace vt
