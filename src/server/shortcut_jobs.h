// The desktop shortcut is made or removed by a slow outside program, off the server thread.
// Requests are served one at a time, each run applying the newest wanted value, so two quick
// saves (off, then on) always end with the shortcut as the last one asked.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace vt {

class ShortcutJobs {
 public:
  // `apply` makes (true) or removes (false) the shortcut and waits for it; `log` gets one line
  // when no thread could be started.
  ShortcutJobs(std::function<void(bool on)> apply, std::function<void(std::string_view)> log);

  // Records the wanted value and starts a run unless one is running, which then picks it up.
  // Never waits for the shortcut.
  void request(bool on);

  // A request function over one shared set of jobs; the jobs live as long as a copy of it
  // or a run does.
  static std::function<void(bool on)> requester(std::function<void(bool on)> apply,
                                                std::function<void(std::string_view)> log);

 private:
  struct Shared {
    std::mutex mu;
    std::optional<bool> wanted;  // not yet applied
    bool running = false;
  };
  static void run(std::shared_ptr<Shared> shared, std::function<void(bool)> apply);

  std::function<void(bool)> apply_;
  std::function<void(std::string_view)> log_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace vt
