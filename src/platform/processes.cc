/*
 * Starts programs with posix_spawnp in two ways. spawn_detached() leaves the child to a detached
 * reaper thread and returns without waiting, and open_in_browser() is built on it;
 * run_for_output() reads the child's output through a pipe and reaps the child itself. Both take
 * their arguments from argument_vector().
 */
#include "platform/processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace vt {

namespace {

// The pointers borrow from program and args, which must stay alive and unchanged until the spawn
// returns.
std::vector<char*> argument_vector(const std::string& program, std::span<const std::string> args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

void wait_for_child(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

Status spawn_detached(const std::string& program, std::span<const std::string> args) {
  std::vector<char*> argv = argument_vector(program, args);
  pid_t pid = 0;
  const int err = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (err != 0) return failf("start {}: {}", program, errno_text(err));
  try {
    std::thread([pid] { wait_for_child(pid); }).detach();
  } catch (const std::system_error&) {
    // No thread for the reaper: the finished child stays a zombie until the program ends.
  }
  return {};
}

Status open_in_browser(const std::string& address) {
  const std::string args[] = {address};
  return spawn_detached("xdg-open", args);
}

Result<std::string> run_for_output(const std::string& program, std::span<const std::string> args,
                                   std::optional<std::chrono::milliseconds> limit) {
  int pipe_fds[2];
  // Close-on-exec keeps the original pipe ends out of the started program; the copy that dup2 puts
  // on descriptor 1 does not carry the flag.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return failf("pipe: {}", errno_text(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv = argument_vector(program, args);
  pid_t pid = 0;
  const int err = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  // The parent's write end is closed next: while it stays open, read never sees the end of the
  // output.
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (err != 0) {
    ::close(pipe_fds[0]);
    return failf("start {}: {}", program, errno_text(err));
  }
  std::string out;
  char buf[4096];
  const auto deadline =
      std::chrono::steady_clock::now() + limit.value_or(std::chrono::milliseconds(0));
  for (;;) {
    // Polling first keeps read from blocking past the deadline. Each poll is capped at 60,000 ms,
    // so a silent child with a limit of 150,000 ms is polled for about 60, 60 and 30 s; a limit of
    // 0 kills it on the first pass without reading.
    if (limit) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd ready{pipe_fds[0], POLLIN, 0};
      const int polled =
          left.count() > 0
              ? ::poll(&ready, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60'000)))
              : 0;
      if (polled < 0 && errno == EINTR) continue;
      if (polled == 0 && std::chrono::steady_clock::now() >= deadline) {
        ::kill(pid, SIGKILL);
        ::close(pipe_fds[0]);
        wait_for_child(pid);
        return failf("{} did not end within {} ms and was ended", program, limit->count());
      }
      // The cap or the rounding down to whole milliseconds ended this wait; the deadline was still
      // ahead.
      if (polled == 0) continue;
    }
    const ssize_t n = ::read(pipe_fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  wait_for_child(pid);
  return out;
}

}  // namespace vt
