// The program as the screen saver: one black window per monitor showing the same kind of
// picture the wallpaper gets, ended by the first input; or one small picture in the preview
// pane; or, to configure it, the settings page. A saver run reads "settings.json" and
// "store.json" but never writes them, and never touches the wallpaper.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "apply/managed_monitors.h"
#include "base/civil_date.h"
#include "base/clock.h"
#include "desktop/desktop_monitor.h"
#include "model/settings.h"
#include "model/store.h"
#include "platform/process.h"
#include "platform/saver_display.h"
#include "platform/thread_start.h"
#include "render/scene.h"
#include "screensaver/saver_command_line.h"

namespace vt {

inline constexpr std::u16string_view kSaverClass = u"VistaneSaver";
inline constexpr std::u16string_view kSaverTitle = u"Vistane screen saver";
inline constexpr std::uint32_t kSaverEndTimer = 1;     // VT_SAVER_MS
inline constexpr std::uint32_t kSaverParentTimer = 2;  // the preview's parent still there
inline constexpr std::uint32_t kSaverKeysTimer = 3;    // keys pressed since the start
inline constexpr std::uint32_t kPreviewMinWidth = 320;

// One window's picture: the monitor it covers and the history-item slot it shows.
struct SaverTarget {
  DesktopMonitor monitor;
  std::uint64_t slot = 0;
  bool preview = false;
  std::uint32_t preview_width = 0;  // the picture's width in the preview
};

// The state one saver run shares between its window thread and its frame thread, each part
// behind its own lock, never two held together.
struct SaverSession {
  SaverSession(SaverDisplay& display, bool preview) : display(display), preview(preview) {}

  SaverDisplay& display;
  const bool preview;
  WindowHandle parent = 0;  // the preview's parent, set before any window exists
  Point start_cursor;       // set once, before any window exists

  std::mutex windows_lock;
  std::vector<WindowHandle> windows;  // in target order

  std::mutex frames_lock;
  std::vector<std::optional<SaverPicture>> frames;  // one per target

  std::mutex keys_lock;
  std::array<bool, 256> key_snapshot{};

  // Lets a frame loop that waits for its next pass stop early (tests end runs with it).
  std::mutex stop_lock;
  std::condition_variable stop_wake;
  bool stopped = false;
};

MessageAnswer saver_window_proc(SaverSession& session, const WindowMessage& message);

// One entry per slot up to the largest target slot: the template of a managed profile that
// sets one, else none.
TemplateOverrides saver_template_overrides(std::span<const SaverTarget> targets,
                                           const Settings& settings);
// The scene of one target: goals and events only with screensaver_goals, the resolutions panel
// only with resolutions.screensaver, no icon columns kept clear, scaled down for the preview.
Scene saver_scene(const Settings& settings, const Store& store, const HistoryItem& item,
                  const SaverTarget& target, CivilDate today);

// What the frame thread is handed: its own copies, never saved.
struct SaverFrameWork {
  Settings settings;
  Store store;
  std::vector<SaverTarget> targets;
  std::chrono::steady_clock::time_point start;
};
void saver_frame_loop(std::shared_ptr<SaverSession> session, SaverFrameWork work);

// What a saver run needs from outside.
struct SaverEnvironment {
  SaverDisplay& display;
  ProcessLauncher& launcher;
  std::filesystem::path settings_file;
  std::filesystem::path store_file;
  std::optional<std::string> saver_ms;  // the value of VT_SAVER_MS
  std::string program_path;             // the running program file
  ThreadStarter start_thread = start_detached_thread;
  // Tests: stop the frame thread and wait for it when the run ends (the real process ends with
  // its window thread instead).
  bool wait_for_frames = false;
};

// Show or preview: runs until the saver ends; 0, or 1 when no window can be made or the frame
// thread cannot start.
int run_screen_saver(const SaverMode& mode, SaverEnvironment& environment);
// Every mode; configure starts the program file beside this one with "--settings".
int run_saver_mode(const SaverMode& mode, SaverEnvironment& environment);

// How long a full-screen run on the simulated display lasts when neither VT_SAVER_MS nor the
// display's script ends it.
inline constexpr std::uint32_t kUnscriptedSaverMs = 10000;

// The process's own saver run: the simulated desktop's display, the data files, VT_SAVER_MS.
int run_saver_process(const SaverMode& mode);

}  // namespace vt
