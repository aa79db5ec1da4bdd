#include "render/parallel_rows.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace vt {
namespace {

constexpr std::size_t kMinBytesPerBand = 256 * 1024;
constexpr unsigned kMaxBands = 16;

}  // namespace

void parallel_rows(std::uint32_t rows, std::size_t bytes_per_row,
                   const std::function<void(std::uint32_t, std::uint32_t)>& fn) {
  if (rows == 0) return;
  const std::size_t total =
      static_cast<std::size_t>(rows) * std::max<std::size_t>(bytes_per_row, 1);
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t by_size = total / kMinBytesPerBand;
  const unsigned bands = static_cast<unsigned>(
      std::min<std::size_t>({by_size, cores, kMaxBands, static_cast<std::size_t>(rows)}));
  if (bands <= 1) {
    fn(0, rows);
    return;
  }
  std::vector<std::thread> threads;
  threads.reserve(bands - 1);
  const std::uint32_t per = (rows + bands - 1) / bands;
  for (unsigned b = 1; b < bands; ++b) {
    const std::uint32_t first = std::min(rows, b * per);
    const std::uint32_t end = std::min(rows, first + per);
    if (first >= end) continue;
    try {
      threads.emplace_back([&fn, first, end] { fn(first, end); });
    } catch (const std::system_error&) {
      fn(first, end);  // no thread to be had: this band runs here
    }
  }
  fn(0, std::min(rows, per));
  for (auto& t : threads) t.join();
}

}  // namespace vt
