#include "render/parallel_rows.h"

#include <algorithm>

#include "render/image/parallel_bands.h"

namespace vt {
namespace {

// Below this a band costs more to hand to a worker than it saves.
constexpr std::size_t kMinBytesPerBand = 256 * 1024;
// Bands per thread: a worker held up by other work on a shared machine then delays little.
constexpr std::size_t kBandsPerWorker = 2;

}  // namespace

void parallel_rows(std::uint32_t rows, std::size_t bytes_per_row,
                   const std::function<void(std::uint32_t, std::uint32_t)>& fn) {
  if (rows == 0) return;
  const std::size_t total = std::size_t{rows} * std::max<std::size_t>(bytes_per_row, 1);
  const std::size_t bands = std::min<std::size_t>(
      {total / kMinBytesPerBand, image_worker_count() * kBandsPerWorker, std::size_t{rows}});
  if (bands <= 1) {
    fn(0, rows);
    return;
  }
  const std::size_t per = (rows + bands - 1) / bands;
  run_bands(bands, [&](std::size_t band) {
    const auto first = static_cast<std::uint32_t>(std::min<std::size_t>(rows, band * per));
    const auto end = static_cast<std::uint32_t>(std::min<std::size_t>(rows, first + per));
    if (first < end) fn(first, end);
  });
}

}  // namespace vt
