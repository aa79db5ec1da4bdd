// Splitting image work into bands that run on several threads at once. One pool of worker
// threads serves the whole process: it is sized from the CPUs the process may run on and started
// on first use, so a process limited to one CPU starts no thread at all.
#pragma once

#include <cstddef>
#include <functional>

namespace vt {

// The CPUs the calling thread may run on (its affinity mask, which taskset and container CPU
// sets limit), at least 1. Asked of the system at every call.
std::size_t usable_cpu_count();

// The number of threads image work may use, the caller's included: usable_cpu_count() when the
// process first asked, at most 64.
std::size_t image_worker_count();

// Calls fn(band) for every band in [0, band_count) on the pool's threads and the caller's;
// returns when all are done. Safe to call from several threads at once and from inside a band.
// The first exception a band throws is thrown again here once every band has ended.
void run_bands(std::size_t band_count, const std::function<void(std::size_t)>& fn);

}  // namespace vt
