#include "render/image/parallel_bands.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace vt {

std::size_t image_worker_count() {
  // Asked once: the system answers with a file read, and every band split asks.
  static const std::size_t count = [] {
    const unsigned n = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(n == 0 ? 1 : n, 1, 16);
  }();
  return count;
}

void run_bands(std::size_t band_count, const std::function<void(std::size_t)>& fn) {
  const std::size_t threads = std::min(band_count, image_worker_count());
  if (threads <= 1) {
    for (std::size_t i = 0; i < band_count; ++i) fn(i);
    return;
  }
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < band_count;) fn(i);
  };
  std::vector<std::thread> pool;
  pool.reserve(threads - 1);
  for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
}

}  // namespace vt
