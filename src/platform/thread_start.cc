/*
 * Runs the body on a detached thread, turning the std::system_error of a failed start into a
 * returned error.
 */
#include "platform/thread_start.h"

#include <system_error>
#include <thread>

namespace vt {

Status start_detached_thread(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error&) {
    return fail("failed to spawn thread");
  }
  return {};
}

}  // namespace vt
