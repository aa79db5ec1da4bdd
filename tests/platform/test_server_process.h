// A server a test starts as a child process: the one line it writes on a pipe once it listens
// (its display or address), waited for with a limit, and its end, forced when it lingers.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vt::testing {

// The first line read from fd within the limit, without its line end; empty when none came.
inline std::string read_first_line(int fd, std::chrono::seconds limit) {
  std::string text;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  const auto line_end = text.find('\n');
  return line_end == std::string::npos ? std::string() : text.substr(0, line_end);
}

struct ServerStart {
  pid_t pid = 0;     // 0 when it did not start
  std::string line;  // empty when it said nothing within the limit
};

// Starts the program (args[0], a path) with only the writing end of a pipe as its fd 3 and
// its output going nowhere, and waits for the first line it writes there. The server is killed
// when the test program ends, even by a crash or a time-out's kill, so none outlives its test.
inline ServerStart start_server_process(std::vector<std::string> args, std::chrono::seconds limit) {
  ServerStart started;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return started;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
    const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_fd < 0 || ::dup2(null_fd, 1) < 0 || ::dup2(null_fd, 2) < 0) ::_exit(127);
    // dup2 onto itself would keep the close-on-exec flag.
    if (fds[1] == 3 ? ::fcntl(3, F_SETFD, 0) != 0 : ::dup2(fds[1], 3) < 0) ::_exit(127);
    ::execve(argv[0], argv.data(), environ);
    ::_exit(127);
  }
  started.pid = pid > 0 ? pid : 0;
  ::close(fds[1]);
  if (started.pid > 0) started.line = read_first_line(fds[0], limit);
  ::close(fds[0]);
  return started;
}

// SIGTERM, then SIGKILL when the process has not ended within 5 s.
inline void end_server_process(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (::waitpid(pid, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace vt::testing
