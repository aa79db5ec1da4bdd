// The running application as the handlers see it, in memory: the two shared records behind
// their locks, the worker's commands, the log lines, and saves that can be made to fail.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "base/clock.h"
#include "model/data_files.h"
#include "model/settings_json.h"
#include "render/text/font_context.h"
#include "server/app_access.h"

namespace vt {

// One font database for every test of the program: loading it is the slow part.
inline const FontContext& test_fonts() {
  static const FontContext* fonts = new FontContext(load_resource_fonts());
  return *fonts;
}

struct FakeApp {
  std::mutex settings_mu;
  Settings settings = default_settings();
  std::mutex store_mu;
  Store store;
  std::vector<DesktopMonitor> monitors;

  std::mutex mu;  // guards everything below
  std::vector<WorkerRequest> commands;
  std::vector<std::string> log;
  std::vector<Store> saved_stores;
  std::vector<Settings> saved_settings;
  bool store_save_fails = false;
  bool settings_save_fails = false;

  AppAccess access(const Clock* clock = &system_clock()) {
    AppAccess a;
    a.clock = clock;
    a.with_store = [this](const std::function<void(Store&)>& work) {
      std::lock_guard lock(store_mu);
      work(store);
    };
    a.with_settings = [this](const std::function<void(Settings&)>& work) {
      std::lock_guard lock(settings_mu);
      work(settings);
    };
    a.save_store = [this](const Store& s) -> Status {
      std::lock_guard lock(mu);
      if (store_save_fails) return std::unexpected(Error("disk full"));
      saved_stores.push_back(clone_store(s));
      return {};
    };
    a.save_settings = [this](const Settings& s) -> Status {
      std::lock_guard lock(mu);
      if (settings_save_fails) return std::unexpected(Error("read-only folder"));
      saved_settings.push_back(clone_settings(s));
      return {};
    };
    a.log = [this](std::string_view line) {
      std::lock_guard lock(mu);
      log.emplace_back(line);
    };
    a.send_worker_command = [this](WorkerRequest c) {
      std::lock_guard lock(mu);
      commands.push_back(c);
    };
    a.list_monitors = [this]() -> Result<std::vector<DesktopMonitor>> { return monitors; };
    a.fonts = &test_fonts();
    return a;
  }
};

// An own quote in English.
inline Quote own_quote(std::string id, std::string text) {
  Quote q;
  q.id = std::move(id);
  q.text = std::move(text);
  q.origin = "mine";
  q.lang = "en";
  return q;
}

inline DesktopMonitor test_monitor(std::string id, int w, int h, bool primary) {
  DesktopMonitor m;
  m.id = std::move(id);
  m.width = w;
  m.height = h;
  m.work_width = w;
  m.work_height = h - 40;
  m.primary = primary;
  return m;
}

}  // namespace vt
