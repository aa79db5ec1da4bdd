// The simulated desktop: every Windows facility the program uses, kept in one folder so that a
// person or a test can read and change it. "desktop.json" holds the whole state (see
// sim_state.h) and is read at every call; a call that changes it writes it back through a
// temporary file and a rename, under an exclusive lock on "desktop.lock" and a lock of this
// process, so several processes and threads can share one desktop. "calls.jsonl" gets one line
// per call: {"call", "args", "result", "value"}. A "desktop.json" that does not read is never
// overwritten: every call fails with a message naming it until it is mended or removed.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/desktop_wallpaper.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/sim_state.h"
#include "platform/system_parameters.h"

namespace vt {

class SimDesktop final : public DesktopWallpaperClass,
                         public MonitorInfoApi,
                         public Registry,
                         public ScreenSaverParameters,
                         public ProcessLauncher {
 public:
  // Nothing is made until the first call; then the folder and a first state.
  explicit SimDesktop(std::filesystem::path folder);

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path state_file() const { return folder_ / "desktop.json"; }
  std::filesystem::path journal_file() const { return folder_ / "calls.jsonl"; }
  // Where the stand-in PowerShell keeps "Next wallpaper.lnk".
  std::filesystem::path desktop_folder() const { return folder_ / "Desktop"; }

  // The state as the next call would see it (made on first use).
  Result<SimState> read_state();
  // Changes the state under the locks, as one call would; not journaled.
  Status update_state(const std::function<void(SimState&)>& change);

  CallStatus CoInitializeEx() override;
  CallResult<std::unique_ptr<DesktopWallpaper>> CoCreateInstance() override;

  MonitorHandle MonitorFromRect(const Rect& rect, std::uint32_t flags) override;
  std::optional<MonitorInfo> GetMonitorInfoW(MonitorHandle monitor) override;

  CallResult<RegValue> RegGetValueW(std::u16string_view subkey, std::u16string_view value_name,
                                    std::uint32_t type_flags, std::uint32_t buffer_bytes) override;
  CallStatus RegSetKeyValueW(std::u16string_view subkey, std::u16string_view value_name,
                             const RegValue& value) override;
  CallStatus RegDeleteKeyValueW(std::u16string_view subkey,
                                std::u16string_view value_name) override;
  CallStatus RegDeleteTreeW(std::u16string_view subkey) override;

  std::optional<bool> GetScreenSaveActive() override;
  bool SetScreenSaveActive(bool active) override;
  std::optional<std::uint32_t> GetScreenSaveTimeout() override;
  bool SetScreenSaveTimeout(std::uint32_t seconds) override;

  // "powershell" runs the shortcut stand-in; every other program is started for real.
  Result<std::unique_ptr<ChildProcess>> start_hidden(std::string_view program,
                                                     const std::vector<std::string>& args) override;

 private:
  std::filesystem::path folder_;
};

}  // namespace vt
