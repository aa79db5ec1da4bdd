/*
 * Starts programs with posix_spawn and hands each back as a ChildProcess whose wait() gives an
 * exit code. SpawnLauncher builds the argument vector and the file actions, then wraps the new pid
 * in a SpawnedChild, which is to be reaped once: by wait(), or by a detached thread when it is
 * dropped unwaited. FinishedChild gives a ready-made code through the same interface.
 */
#include "platform/process.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <system_error>
#include <thread>

extern char** environ;

namespace vt {

namespace {

class SpawnedChild final : public ChildProcess {
 public:
  explicit SpawnedChild(pid_t pid) : pid_(pid) {}
  SpawnedChild(const SpawnedChild&) = delete;
  SpawnedChild& operator=(const SpawnedChild&) = delete;
  // A child nobody waits for is reaped by a thread of its own when it ends.
  ~SpawnedChild() override {
    // After a successful wait() the system may give the pid to a newer child, so it must not be
    // waited for again.
    if (done_) return;
    try {
      std::thread([pid = pid_] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
      }).detach();
    } catch (const std::system_error&) {
      // No thread: the ended child stays a zombie until this program ends.
    }
  }

  Result<int> wait() override {
    if (done_) return code_;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0) {
      if (errno != EINTR) return fail(errno_text(errno));
    }
    done_ = true;
    // Exit code 3 gives 3; an end by SIGKILL (9) gives 137.
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return code_;
  }

 private:
  pid_t pid_;
  bool done_ = false;
  int code_ = 0;
};

class FinishedChild final : public ChildProcess {
 public:
  explicit FinishedChild(int code) : code_(code) {}
  Result<int> wait() override { return code_; }

 private:
  int code_;
};

// posix_spawn's attribute and file-action objects, destroyed on every path.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  bool ok = false;
  SpawnSetup() {
    ok = posix_spawn_file_actions_init(&actions) == 0 &&
         posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0;
  }
  ~SpawnSetup() { posix_spawn_file_actions_destroy(&actions); }
};

}  // namespace

Result<int> run_hidden_and_wait(ProcessLauncher& launcher, std::string_view program,
                                const std::vector<std::string>& args) {
  auto child = launcher.start_hidden(program, args);
  if (!child) return std::unexpected(child.error());
  return (*child)->wait();
}

Result<std::unique_ptr<ChildProcess>> SpawnLauncher::start_hidden(
    std::string_view program, const std::vector<std::string>& args) {
  // A string_view need not end in NUL, which the C calls require.
  const std::string file(program);
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(file.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  SpawnSetup setup;
  if (!setup.ok) return fail("cannot prepare the process start");
  pid_t pid = 0;
  // A name with a slash, such as "./tool", is used as a path; "tool" is looked up on PATH.
  const bool search = file.find('/') == std::string::npos;
  const int err =
      search ? ::posix_spawnp(&pid, file.c_str(), &setup.actions, nullptr, argv.data(), environ)
             : ::posix_spawn(&pid, file.c_str(), &setup.actions, nullptr, argv.data(), environ);
  // posix_spawn returns the error number instead of setting errno.
  if (err != 0) return failf("{}: {}", file, errno_text(err));
  return std::unique_ptr<ChildProcess>(std::make_unique<SpawnedChild>(pid));
}

std::unique_ptr<ChildProcess> finished_child(int exit_code) {
  return std::make_unique<FinishedChild>(exit_code);
}

}  // namespace vt
