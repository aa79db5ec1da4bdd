/*
 * Runs the program as a screen saver, from the choice of mode down to the pixels of a window. The
 * calling thread creates the windows, sets the timers and sits in the message loop, while a second
 * thread renders pictures. The two meet in the shared session: the frame loop stores a picture in
 * `frames` and invalidates the window, and the paint message that follows draws it. Targets,
 * windows and frames are parallel lists, so one index must mean the same monitor in all three. The
 * windows and the sized frame list therefore have to be in place before the frame thread starts.
 */
#include "screensaver/saver_mode.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <future>
#include <string>

#include "apply/content_choice.h"
#include "apply/scene_building.h"
#include "base/decimal.h"
#include "base/unicode.h"
#include "content/random.h"
#include "content/resolutions/resolution_panel.h"
#include "model/app_log.h"
#include "model/data_files.h"
#include "model/folders.h"
#include "platform/desktop_platform.h"
#include "platform/sim_saver_display.h"
#include "render/pipeline.h"
#include "render/text/font_context.h"
#include "screensaver/saver_monitors.h"
#include "screensaver/saver_pictures.h"

namespace vt {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The program file the configure mode starts: the one beside the saver file.
constexpr std::string_view kProgramFileName = "vistane";

void end_saver(SaverSession& session) { session.display.PostQuitMessage(0); }

// The position doubles as the index into `frames`. A window that is not recorded yet, as during
// its own creation, gives none.
std::optional<std::size_t> window_position(SaverSession& session, WindowHandle window) {
  std::lock_guard guard(session.windows_lock);
  const auto it = std::find(session.windows.begin(), session.windows.end(), window);
  if (it == session.windows.end()) return std::nullopt;
  return static_cast<std::size_t>(it - session.windows.begin());
}

// The lookup releases windows_lock before frames_lock is taken. Until a picture is stored for the
// window, paint gets a null picture.
void paint_window(SaverSession& session, WindowHandle window) {
  const auto position = window_position(session, window);
  std::lock_guard guard(session.frames_lock);
  const SaverPicture* picture = nullptr;
  if (position && *position < session.frames.size() && session.frames[*position])
    picture = &*session.frames[*position];
  // Painting stays under frames_lock because `picture` points into `frames`, where the frame
  // thread may move in a new picture.
  session.display.paint(window, picture);
}

// A key that went down since the snapshot ends the saver; keys held at the start count only
// once they were released.
bool new_key_pressed(SaverSession& session) {
  std::lock_guard guard(session.keys_lock);
  bool pressed = false;
  for (int key = 0; key < 256; ++key) {
    const bool down = session.display.GetAsyncKeyState(key);
    auto& held = session.key_snapshot[static_cast<std::size_t>(key)];
    if (down && !held) pressed = true;
    // A key held at the start is forgotten once a tick sees it up, so the tick that next sees it
    // down counts as a new press.
    if (!down) held = false;
  }
  return pressed;
}

// Compares squared distances, so the limit is 8 units in any direction: a move by (8, 0) gives 64
// and is tolerated, one by (6, 6) gives 72 and ends the saver. The small allowance keeps a slight
// nudge from ending it.
bool moved_too_far(const SaverSession& session, Point at) {
  const std::int64_t dx = std::int64_t{at.x} - session.start_cursor.x;
  const std::int64_t dy = std::int64_t{at.y} - session.start_cursor.y;
  return dx * dx + dy * dy > 64;
}

// Null both for a monitor without a profile and for one whose profile is not managed. The pointer
// refers into `settings.monitors`, so it must not outlive the settings.
const MonitorProfile* managed_profile(const DesktopMonitor& monitor, const Settings& settings) {
  const auto it = settings.monitors.find(monitor.id);
  if (it == settings.monitors.end() || !it->second.managed) return nullptr;
  return &it->second;
}

// RGBA to the BGRA of a device-independent bitmap.
SaverPicture to_saver_picture(const RenderedImage& image) {
  SaverPicture picture{image.width, image.height, {image.pixels.begin(), image.pixels.end()}};
  // Swapping the first and third byte turns {1, 2, 3, 255} into {3, 2, 1, 255}. The bound `i + 3`
  // leaves an incomplete last pixel untouched.
  for (std::size_t i = 0; i + 3 < picture.bgra.size(); i += 4)
    std::swap(picture.bgra[i], picture.bgra[i + 2]);
  return picture;
}

// Sleeps until the next pass; false when the run was stopped meanwhile.
bool wait_for_next_pass(SaverSession& session, std::chrono::minutes minutes) {
  std::unique_lock guard(session.stop_lock);
  // The predicate is checked before sleeping and after each wake-up, so a stop set earlier is not
  // missed and a spurious wake-up does not cut the pause short.
  return !session.stop_wake.wait_for(guard, minutes, [&] { return session.stopped; });
}

bool stopped(SaverSession& session) {
  std::lock_guard guard(session.stop_lock);
  return session.stopped;
}

std::optional<std::uint32_t> saver_ms_value(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return parse_u32_decimal(trim_white_space(*text));
}

}  // namespace

// Works in two stages: the first switch serves both kinds of run, the second handles input and is
// reached by full-screen runs alone. Ending means posting the quit message, which lets the message
// loop in run_screen_saver return.
MessageAnswer saver_window_proc(SaverSession& session, const WindowMessage& message) {
  switch (message.kind) {
    case WindowMessageKind::Paint:
      paint_window(session, message.window);
      return MessageAnswer::Handled;
    case WindowMessageKind::EraseBackground:
      // Answered without drawing, since the paint message does all the drawing; a separate erase
      // could flicker between pictures.
      return MessageAnswer::Handled;
    case WindowMessageKind::Timer:
      if (message.value == kSaverEndTimer) {
        end_saver(session);
      } else if (message.value == kSaverParentTimer) {
        // The preview lives inside another program's window, so it polls for that window and ends
        // when it is gone.
        if (!session.display.IsWindow(session.parent)) end_saver(session);
      } else if (message.value == kSaverKeysTimer) {
        if (new_key_pressed(session)) end_saver(session);
      }
      return MessageAnswer::Handled;
    case WindowMessageKind::Close:
      end_saver(session);
      return MessageAnswer::Handled;
    case WindowMessageKind::Destroy:
      // A full-screen run may have several windows, so the destruction of one does not end it
      // here.
      if (!session.preview) return MessageAnswer::Default;
      end_saver(session);
      return MessageAnswer::Handled;
    default:
      break;
  }
  if (session.preview) return MessageAnswer::Default;  // input never ends the preview
  switch (message.kind) {
    case WindowMessageKind::KeyDown:
    case WindowMessageKind::SysKeyDown:
    case WindowMessageKind::ButtonDown:
      end_saver(session);
      return MessageAnswer::Handled;
    case WindowMessageKind::ActivateApp:
      // Zero means the application is being deactivated: another one came to the front.
      if (message.value == 0) end_saver(session);
      return MessageAnswer::Handled;
    case WindowMessageKind::MouseMove:
      if (moved_too_far(session, message.point)) end_saver(session);
      return MessageAnswer::Handled;
    case WindowMessageKind::SetCursor:
      session.display.SetCursor();
      return MessageAnswer::Handled;
    case WindowMessageKind::SysCommand:
      // Claiming the start request for a screen saver keeps the default handling from acting on it
      // while this one is showing.
      return message.value == kScScreenSave ? MessageAnswer::Handled : MessageAnswer::Default;
    default:
      return MessageAnswer::Default;
  }
}

TemplateOverrides saver_template_overrides(std::span<const SaverTarget> targets,
                                           const Settings& settings) {
  std::uint64_t largest = 0;
  for (const auto& t : targets) largest = std::max(largest, t.slot);
  // Sized by the largest slot, not by the number of targets: slots 0 and 2 give three entries, and
  // entry 1 stays empty. Without targets there is still one entry.
  TemplateOverrides overrides(static_cast<std::size_t>(largest) + 1);
  for (const auto& t : targets) {
    // An unmanaged monitor shares slot 0 with the first managed one; skipping it keeps its
    // template from replacing that monitor's.
    if (const MonitorProfile* profile = managed_profile(t.monitor, settings))
      overrides[static_cast<std::size_t>(t.slot)] = profile->template_;
  }
  return overrides;
}

Scene saver_scene(const Settings& settings, const Store& store, const HistoryItem& item,
                  const SaverTarget& target, CivilDate today) {
  // The changes go into a copy, because the caller's settings serve the other targets and later
  // passes too.
  Settings shown = clone_settings(settings);
  if (!settings.screensaver_goals) shown.hide_goals = true;
  shown.icon_columns = 0;
  Scene scene = build_scene(shown, store, item, target.monitor, target.slot, today);

  const ResolutionSettings& res = settings.resolutions;
  // Tests the original hide_goals, not the one in `shown`, so switching goals off for the saver
  // alone does not remove the panel as well.
  const bool panel = res.screensaver && !settings.hide_goals && res.enabled &&
                     (res.monitors == Monitors::All || target.monitor.primary);
  // Assigned in both cases, so a panel that build_scene may have set does not survive when the
  // saver should show none.
  scene.resolutions =
      panel ? resolutions_panel_model(store, res, today, settings.week_start) : std::nullopt;

  // A scene 1920 wide and 1080 high with a preview width of 320 gets the factor 1/6 and becomes
  // 320 by 180. The work area shrinks by the same factor to keep its place in the picture. The
  // width check prevents a division by zero, and the height never drops below 1.
  if (target.preview && scene.width > 0) {
    const double factor = static_cast<double>(target.preview_width) / scene.width;
    scene.width = target.preview_width;
    scene.height = static_cast<std::uint32_t>(
        std::max(1.0, std::round(static_cast<double>(scene.height) * factor)));
    auto& work = scene.work_area;
    work.x = static_cast<decltype(work.x)>(work.x * factor);
    work.y = static_cast<decltype(work.y)>(work.y * factor);
    work.w = static_cast<decltype(work.w)>(work.w * factor);
    work.h = static_cast<decltype(work.h)>(work.h * factor);
  }
  return scene;
}

// Body of the frame thread. It holds its own share of the session and its own copies of the data,
// so rendering needs no lock.
void saver_frame_loop(std::shared_ptr<SaverSession> session, SaverFrameWork work) {
  const FontContext fonts = load_resource_fonts();
  const Clock& clock = system_clock();
  RandomState rng{clock_seed(clock)};
  const TemplateOverrides overrides = saver_template_overrides(work.targets, work.settings);

  // The first pass asks for the same item and each later pass for the next one.
  for (HistoryStep step = HistoryStep::Same;; step = HistoryStep::Next) {
    const HistoryItem item =
        choose_history_item(step, work.settings, work.store, overrides, clock, rng);
    const CivilDate today = CivilDate::today(clock);
    for (std::size_t i = 0; i < work.targets.size(); ++i) {
      // Checked before each picture, so a stop waits for at most the one being rendered.
      if (stopped(*session)) return;
      const Scene scene = saver_scene(work.settings, work.store, item, work.targets[i], today);
      auto image = render_wallpaper(scene, fonts);
      if (!image) {
        append_log(fmt::format("screen saver render: {:#}", image.error()));
        continue;  // the window keeps its last picture
      }
      SaverPicture picture = to_saver_picture(*image);
      {
        // The lock covers just the move into place; rendering and conversion are done before it,
        // so painting is not held up by them.
        std::lock_guard guard(session->frames_lock);
        session->frames[i] = std::move(picture);
      }
      // The handle is copied out so that windows_lock is free again before the display is called.
      // Invalidating after the picture is stored makes sure the resulting paint finds it.
      WindowHandle window = 0;
      {
        std::lock_guard guard(session->windows_lock);
        if (i < session->windows.size()) window = session->windows[i];
      }
      if (window != 0) session->display.InvalidateRect(window);
    }
    if (step == HistoryStep::Same) {
      const auto ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - work.start);
      append_log(fmt::format("screen saver: {} picture(s) {} ms after the start",
                             work.targets.size(), ms.count()));
    }
    // Zero means the pictures never change: the thread ends after one pass and the windows go on
    // painting the stored frames.
    if (work.settings.screensaver_change == 0) return;
    if (!wait_for_next_pass(*session, std::chrono::minutes(work.settings.screensaver_change)))
      return;
  }
}

int run_screen_saver(const SaverMode& mode, SaverEnvironment& env) {
  const auto start = SteadyClock::now();
  SaverDisplay& display = env.display;
  const bool preview = mode.kind == SaverModeKind::Preview;
  auto session = std::make_shared<SaverSession>(display, preview);
  if (preview) {
    const auto parent = static_cast<WindowHandle>(mode.parent);
    // A preview without a living parent window has nowhere to draw; it ends as a success, before
    // any data is read.
    if (mode.parent == 0 || !display.IsWindow(parent)) return 0;
    session->parent = parent;
  }

  Settings settings = read_settings_quietly(env.settings_file);
  Store store = read_store_quietly(env.store_file);
  const std::vector<DesktopMonitor> monitors = saver_monitors(display);

  // The window procedure keeps its own share of the session, as messages can arrive as soon as the
  // first window is created.
  if (!display.RegisterClassW(kSaverClass, [session](const WindowMessage& message) {
        return saver_window_proc(*session, message);
      }))
    return 1;

  std::vector<SaverTarget> targets;
  std::vector<WindowHandle> windows;
  if (!preview) {
    // Taken before any window exists, because mouse messages are measured against it from the
    // first one on.
    session->start_cursor = display.GetCursorPos();
    display.ShowCursor(false);
    for (std::size_t i = 0; i < monitors.size(); ++i) {
      const DesktopMonitor& m = monitors[i];
      const Rect rect{m.left, m.top, m.left + m.width, m.top + m.height};
      const WindowHandle window = display.CreateWindowExW(
          kWsExToolWindow | kWsExTopmost, kSaverClass, kSaverTitle, kWsPopup | kWsVisible, rect, 0);
      // A monitor whose window fails gets no target either, which keeps both lists aligned. Slots
      // are still counted over all monitors, so the others keep their content.
      if (window == 0) continue;
      windows.push_back(window);
      targets.push_back(SaverTarget{m, saver_slot(monitors, i, settings), false, 0});
    }
    if (windows.empty()) return 1;
  } else {
    // An unknown or empty client area becomes 1 by 1, so the window has a positive size.
    const Rect client = display.GetClientRect(session->parent).value_or(Rect{});
    const std::int32_t width = std::max(client.right - client.left, 1);
    const std::int32_t height = std::max(client.bottom - client.top, 1);
    const WindowHandle window =
        display.CreateWindowExW(0, kSaverClass, kSaverTitle, kWsChild | kWsVisible,
                                Rect{0, 0, width, height}, session->parent);
    if (window == 0) return 1;
    windows.push_back(window);
    const auto primary = std::find_if(monitors.begin(), monitors.end(),
                                      [](const DesktopMonitor& m) { return m.primary; });
    // The preview imitates the primary monitor, or the first one if none is primary;
    // saver_monitors returns at least one, so front() is valid. A pane 152 wide still gets a
    // picture rendered 320 wide.
    targets.push_back(SaverTarget{primary != monitors.end() ? *primary : monitors.front(), 0, true,
                                  std::max<std::uint32_t>(width, kPreviewMinWidth)});
  }
  {
    std::lock_guard guard(session->windows_lock);
    session->windows = windows;
  }
  if (!preview) {
    display.SetForegroundWindow(windows.front());
    {
      // The snapshot must be complete before the key timer starts, or a key still held from
      // launching the saver would end it at the first tick.
      std::lock_guard guard(session->keys_lock);
      for (int key = 0; key < 256; ++key)
        session->key_snapshot[static_cast<std::size_t>(key)] = display.GetAsyncKeyState(key);
    }
    display.SetTimer(windows.front(), kSaverKeysTimer, 50);
  } else {
    display.SetTimer(windows.front(), kSaverParentTimer, 500);
  }

  {
    // The frame loop indexes this list without a bounds check, so it gets its full size before
    // that thread starts.
    std::lock_guard guard(session->frames_lock);
    session->frames.assign(targets.size(), std::nullopt);
  }
  for (WindowHandle window : windows) display.UpdateWindow(window);
  // A value of 0 is raised to 1, so the run still ends through the timer.
  if (const auto ms = saver_ms_value(env.saver_ms))
    display.SetTimer(windows.front(), kSaverEndTimer, std::max<std::uint32_t>(*ms, 1));

  // The frame thread ends with the process; a test run waits for it instead.
  auto finished = std::make_shared<std::promise<void>>();
  auto frames_done = finished->get_future();
  // The settings, store and targets are moved from here on and must not be used again in this
  // function.
  auto work = SaverFrameWork{std::move(settings), std::move(store), std::move(targets), start};
  auto started = env.start_thread([session, finished, work = std::move(work)]() mutable {
    saver_frame_loop(session, std::move(work));
    finished->set_value();
  });
  if (!started) {
    append_log(fmt::format("screen saver: {:#}", started.error()));
    return 1;
  }

  (void)display.run_message_loop();
  if (env.wait_for_frames) {
    {
      std::lock_guard guard(session->stop_lock);
      // Set under the lock and before the notification, so a frame loop about to sleep cannot miss
      // it.
      session->stopped = true;
    }
    session->stop_wake.notify_all();
    frames_done.wait();
  }
  return 0;
}

// Configure returns as soon as the child has started and does not wait for it; the result 1 means
// that it could not be started.
int run_saver_mode(const SaverMode& mode, SaverEnvironment& env) {
  if (mode.kind != SaverModeKind::Configure) return run_screen_saver(mode, env);
  const std::filesystem::path program =
      std::filesystem::path(env.program_path).parent_path() / kProgramFileName;
  auto child = env.launcher.start_hidden(program.string(), {"--settings"});
  if (!child) {
    append_log(fmt::format("screen saver settings: {:#}", child.error()));
    return 1;
  }
  return 0;
}

// The environment refers to the display and the launcher, so both are declared first and live
// until the run returns.
int run_saver_process(const SaverMode& mode) {
  SimDesktop desktop(sim_desktop_folder(local_dir()));
  SimSaverDisplay display(desktop, write_saver_picture);
  SpawnLauncher launcher;
  const char* ms = std::getenv("VT_SAVER_MS");
  std::optional<std::string> saver_ms = ms != nullptr ? std::optional<std::string>(ms) : std::nullopt;
  // Nobody can press a key on the simulated display: a full-screen run that no script ends
  // stands in for a user who looks for a while and then moves the mouse, so that a test run
  // from the settings page never lingers as a hidden process.
  if (!saver_ms && mode.kind == SaverModeKind::Show && !display.has_scripted_input())
    saver_ms = std::to_string(kUnscriptedSaverMs);
  SaverEnvironment env{display,       launcher,   settings_path(), store_path(),
                       std::move(saver_ms), exe_path_text()};
  return run_saver_mode(mode, env);
}

}  // namespace vt
