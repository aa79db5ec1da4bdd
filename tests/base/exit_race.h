// Runs work on a thread of a forked child that then exits normally, destroying its statics
// while the thread still runs; tells whether the child exited cleanly. A child that hangs is
// killed after a few seconds and counts as a failure.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace vt::testdata {

template <class Work>
bool child_exits_cleanly_while_running(Work work, int run_ms) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    std::thread([work] {
      for (;;) work();
    }).detach();
    std::this_thread::sleep_for(std::chrono::milliseconds(run_ms));
    std::exit(0);
  }
  int status = 0;
  pid_t done = 0;
  for (int waited = 0; done == 0 && waited < 2000; ++waited) {
    done = ::waitpid(child, &status, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (done == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return false;
  }
  return done == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace vt::testdata
