#include "render/image/parallel_bands.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace vt {
namespace {

// One call of run_bands. It lives on the caller's stack, so the caller leaves only when no
// worker holds it any more.
struct Job {
  const std::function<void(std::size_t)>* fn = nullptr;
  std::size_t count = 0;
  std::atomic<std::size_t> next{0};
  std::size_t helpers = 0;   // workers inside the job; guarded by the pool's lock
  std::exception_ptr error;  // the first band's exception; guarded by the pool's lock
};

class WorkerPool {
 public:
  explicit WorkerPool(std::size_t workers) {
    threads_.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { serve(); });
  }

  void run(std::size_t count, const std::function<void(std::size_t)>& fn) {
    Job job;
    job.fn = &fn;
    job.count = count;
    {
      const std::lock_guard lock(mu_);
      open_.push_back(&job);
    }
    wake_.notify_all();
    work_on(job);
    std::unique_lock lock(mu_);
    close(job);
    // Every band was taken; wait for the workers still running theirs.
    done_.wait(lock, [&] { return job.helpers == 0; });
    if (job.error) std::rethrow_exception(job.error);
  }

 private:
  // Takes bands until none is left.
  void work_on(Job& job) {
    for (std::size_t i; (i = job.next.fetch_add(1)) < job.count;) {
      try {
        (*job.fn)(i);
      } catch (...) {
        const std::lock_guard lock(mu_);
        if (!job.error) job.error = std::current_exception();
      }
    }
  }

  // With the lock held: no further worker joins the job.
  void close(Job& job) { std::erase(open_, &job); }

  [[noreturn]] void serve() {
    std::unique_lock lock(mu_);
    for (;;) {
      wake_.wait(lock, [&] { return !open_.empty(); });
      Job& job = *open_.front();
      ++job.helpers;
      lock.unlock();
      work_on(job);
      lock.lock();
      close(job);
      if (--job.helpers == 0) done_.notify_all();
    }
  }

  std::mutex mu_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<Job*> open_;  // jobs that may still have bands to take, oldest first
  std::vector<std::thread> threads_;
};

// The pool is made on first use and lives as long as the process: its threads wait between
// jobs, and ending them at exit would race with renders still running on other threads.
WorkerPool& pool() {
  static WorkerPool* const instance = new WorkerPool(image_worker_count() - 1);
  return *instance;
}

}  // namespace

std::size_t usable_cpu_count() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<std::size_t>(n);
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

std::size_t image_worker_count() {
  static const std::size_t count = std::clamp<std::size_t>(usable_cpu_count(), 1, 64);
  return count;
}

void run_bands(std::size_t band_count, const std::function<void(std::size_t)>& fn) {
  if (band_count == 0) return;
  if (band_count == 1 || image_worker_count() <= 1) {
    for (std::size_t i = 0; i < band_count; ++i) fn(i);
    return;
  }
  pool().run(band_count, fn);
}

}  // namespace vt
