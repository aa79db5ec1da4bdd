// Splitting a pass over the rows of a picture into bands that run on several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vt {

// Calls fn(first_row, end_row) for bands covering [0, rows). Work of fewer than about a quarter
// of a million bytes stays on the calling thread; otherwise up to one band per core runs at once
// and the call returns when all are done.
void parallel_rows(std::uint32_t rows, std::size_t bytes_per_row,
                   const std::function<void(std::uint32_t, std::uint32_t)>& fn);

}  // namespace vt
