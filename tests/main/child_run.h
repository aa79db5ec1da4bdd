// Running the built program as a child process in a test's folder, with the data folder (and
// any other variables) of the test, and reading what it wrote.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace vt::testing {

struct ChildRun {
  int code = -1;  // also when it did not start, was ended by a signal or outlived its limit
  std::string out;
  std::string err;
  std::int64_t ms = 0;  // from the start to the end
};

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The program with these arguments (its path is added first), run in `dir` with
// VISTANE_DATA_DIR = dir/data and the "NAME=value" texts of `env`; the variables that choose the
// data folder, the simulated desktop, the saver's time and profiling are never inherited, nor
// any that `env` sets. A run that outlives `limit` is killed.
inline ChildRun run_vistane(const std::filesystem::path& dir, const std::vector<std::string>& args,
                            const std::vector<std::string>& env = {},
                            std::chrono::milliseconds limit = std::chrono::minutes(2)) {
  std::vector<std::string> argv_s = {VT_VISTANE_EXE};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> env_s;
  const auto set_here = [&](std::string_view kv) {
    for (const auto& own : env) {
      if (kv.starts_with(own.substr(0, own.find('=') + 1))) return true;
    }
    return false;
  };
  for (char** e = environ; *e; ++e) {
    const std::string_view kv(*e);
    if (kv.starts_with("VISTANE_DATA_DIR=") || kv.starts_with("VT_DATA_DIR=") ||
        kv.starts_with("VT_PROFILE=") || kv.starts_with("VT_SIM_DESKTOP=") ||
        kv.starts_with("VT_SAVER_MS=") || set_here(kv)) {
      continue;
    }
    env_s.emplace_back(kv);
  }
  env_s.push_back("VISTANE_DATA_DIR=" + (dir / "data").string());
  env_s.insert(env_s.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);

  const std::filesystem::path out = dir / "stdout.txt";
  const std::filesystem::path err = dir / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  ChildRun r;
  const auto start = std::chrono::steady_clock::now();
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return r;
  int status = 0;
  bool killed = false;
  while (waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() - start > limit) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      killed = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  r.ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
             .count();
  r.code = !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = read_file(out);
  r.err = read_file(err);
  return r;
}

}  // namespace vt::testing
