// Splitting image work into horizontal bands that run on several threads at once. Threads are
// started per call: the encoders and resizers run a few times per picture, so a pool would save
// little and would be process-wide state.
#pragma once

#include <cstddef>
#include <functional>

namespace vt {

// The number of threads image work may use: the machine's cores, 1 to 16, asked of the system
// once per process.
std::size_t image_worker_count();

// Calls fn(band) for every band in [0, band_count), spread over up to image_worker_count()
// threads including the caller's; returns when all are done.
void run_bands(std::size_t band_count, const std::function<void(std::size_t)>& fn);

}  // namespace vt
