// An Xvfb server of a test's own: started on a free display number (Xvfb picks it and writes it
// to a pipe), waited for with a limit, and ended when the object goes, also when the test
// fails. Tests skip only when Xvfb is not installed.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../platform/test_server_process.h"

namespace vt::testing {

// The program's path when it is installed in PATH's folders; empty otherwise.
inline std::string find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (std::size_t at = 0; at <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', at), dirs.size());
    const std::filesystem::path candidate = std::filesystem::path(dirs.substr(at, end - at)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    at = end + 1;
  }
  return {};
}

class XvfbServer {
 public:
  XvfbServer() = default;
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;
  ~XvfbServer() { stop(); }

  static bool installed() { return !find_program("Xvfb").empty(); }

  // True once the server answers on its display; the screen is WIDTHxHEIGHTxDEPTH.
  bool start(const std::string& screen) {
    // Xvfb writes its display number on fd 3 once it listens.
    const std::string program = find_program("Xvfb");
    const ServerStart started =
        start_server_process({program, "-displayfd", "3", "-screen", "0", screen, "+extension",
                              "RANDR", "-nolisten", "tcp", "-noreset"},
                             std::chrono::seconds(20));
    pid_ = started.pid;
    if (started.line.empty()) return false;
    display_ = ":" + started.line;
    return true;
  }

  const std::string& display() const { return display_; }

  void stop() {
    end_server_process(pid_);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
  std::string display_;
};

}  // namespace vt::testing
