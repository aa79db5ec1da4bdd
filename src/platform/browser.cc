/*
 * Starts a child process directly from an argument list and leaves a detached thread to collect
 * its exit status. Opening an address is the same call with xdg-open as the program, so success
 * means that the opener started, not that a page was shown.
 */
#include "platform/browser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace vt {

Status spawn_detached(const std::string& program, std::span<const std::string> args) {
  // These pointers borrow from program and args, which outlive the spawn call; the closing null
  // marks the end of the list.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int err = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (err != 0) return failf("start {}: {}", program, errno_text(err));
  try {
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread for the reaper: the finished child stays a zombie until the program ends.
  }
  return {};
}

Status open_in_browser(const std::string& address) {
  const std::string args[] = {address};
  return spawn_detached("xdg-open", args);
}

}  // namespace vt
