/*
 * Runs the long-lived program from the instance lock to the end of the message loop. run_tray_app
 * takes the lock first; if another process has it, the arguments are handed over and this process
 * ends. Otherwise start_tray_app builds the shared state, publishes it, and starts the worker, the
 * window and the update thread in that order. What lies beyond the shared state is reached through
 * TrayServices, whose implementation here also owns the hand-off socket.
 */
#include "app/tray_app.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/handoff.h"
#include "app/settings_page.h"
#include "app/tray_window.h"
#include "app/worker.h"
#include "desktop/shell_entries.h"
#include "desktop/wallpaper_system.h"
#include "model/app_log.h"
#include "model/data_files.h"
#include "model/folders.h"
#include "platform/desktop_platform.h"
#include "platform/handoff_channel.h"
#include "platform/instance_lock.h"
#include "update/update_thread.h"

namespace vt {
namespace {

using namespace std::chrono_literals;

// The lock is taken before the socket opens, so a launch in between finds nobody listening yet.
// Twenty tries with 150 ms pauses bridge about 3 seconds, plus the time of the tries themselves.
constexpr int kHandoffTries = 20;
constexpr auto kHandoffPause = 150ms;
constexpr auto kCheckInterval = 30000ms;
// How long the acceptor waits for the window to answer a hand-off.
constexpr auto kHandoffDeliverTimeout = 3000ms;

// The lock file: the single-instance object's name with "\" turned into "_".
std::filesystem::path instance_lock_path() {
  std::string name = instance_object_name("Local\\Vistane-single-instance");
  std::replace(name.begin(), name.end(), '\\', '_');
  return local_dir() / name;
}

class ProgramTrayServices final : public TrayServices {
 public:
  FontContext load_fonts() override { return load_resource_fonts(); }

  void start_worker(std::shared_ptr<AppState> state, WorkerReceiver receiver) override {
    // The thread owns its share of the state and the receiver, because it is detached and outlives
    // this call.
    std::thread([state = std::move(state), receiver = std::move(receiver)]() mutable {
      worker_loop(*state, receiver, program_desktop_actions());
    }).detach();
  }

  bool set_desktop_menu(bool on) override {
    // The qualifier is needed because the member of the same name hides the free function.
    return vt::set_desktop_menu(process_desktop_platform().registry, exe_path_text(), on);
  }
  bool set_launch_at_login(bool on) override {
    return vt::set_launch_at_login(process_desktop_platform().registry, exe_path_text(), on);
  }
  // The shortcut runs a PowerShell script; nobody waits for it.
  void start_desktop_shortcut(bool on) override {
    std::thread([on] {
      vt::set_desktop_shortcut(process_desktop_platform().processes, exe_path_text(), on);
    }).detach();
  }

  Status make_window(AppState& state) override {
    // The window lives as long as the process.
    auto* window = new MessageWindow(tray_window_proc);
    // The hand-off is sent on to the window, so its command runs where the other window messages
    // do. If the window does not answer in time the result is 0, which the sender does not count
    // as taken. The message gets its own copy of the record and so does not depend on the
    // callback's argument.
    auto server = HandoffServer::start(handoff_socket_path(), [window](const CopyData& data) {
      Message message = make_message(WM_COPYDATA);
      message.copy_data = std::make_shared<const CopyData>(data);
      return window->send(std::move(message), kHandoffDeliverTimeout).value_or(0);
    });
    if (!server) return fail(server.error().context("CreateWindowExW failed"));
    server_ = std::move(*server);
    // Stored before the icon and hot-key calls, which are not handed the window as an argument.
    state.tray_window.store(window);
    set_taskbar_created_message(register_window_message("TaskbarCreated"));
    update_tray_icon(NotifyIconOp::kAdd);
    register_hotkeys();
    start_desktop_notices(*window);
    window->set_timer(kCheckTimerId, kCheckInterval);
    return {};
  }

  void scheduler_tick() override { vt::scheduler_tick(); }
  void open_settings_page() override { vt::open_settings_page(""); }
  void start_update_thread() override {
    UpdateEnv env = program_update_env();
    env.show_balloon = [](std::string_view title, std::string_view text) {
      show_update_balloon(title, text);
    };
    const bool started = vt::start_update_thread(std::move(env), []() -> std::optional<Settings> {
      auto state = app_state();
      if (!state) return std::nullopt;
      return copy_settings(*state);
    });
    if (!started) append_log("update thread failed to start");
  }

  // Waits until a hand-off being answered has its reply written, then closes the socket: a
  // "--quit" must hear back before this process ends, or it would try again.
  void stop_handoff() { server_.reset(); }

 private:
  // Empty until make_window has succeeded; resetting it closes the socket.
  std::unique_ptr<HandoffServer> server_;
};

}  // namespace

Result<std::shared_ptr<AppState>> start_tray_app(std::span<const std::string> args,
                                                 TrayServices& services, const Clock& clock) {
  const auto word = find_command_word(args);
  auto [sender, receiver] = make_worker_channel();
  Store store = load_store();
  // Must be read before the store is moved into the state below.
  const std::int64_t last_change = initial_last_change(store, clock);
  Settings settings = load_settings();
  FontContext fonts = services.load_fonts();
  const CivilDate today = CivilDate::today(clock);

  auto state = std::make_shared<AppState>(std::move(fonts), std::move(settings), std::move(store),
                                          std::move(sender), today, last_change);
  // The slot is filled before anything else starts, because scheduler_tick and open_settings_page
  // look the state up there and do nothing without it.
  set_app_state(state);
  services.start_worker(state, std::move(receiver));

  const Settings first = copy_settings(*state);
  // Kept as a copy, since the setting becomes true below while the choice to open the settings
  // page still needs the old value.
  const bool first_run_done_at_start = first.first_run_done;
  if (!first_run_done_at_start) {
    services.set_desktop_menu(first.desktop_menu);
    services.set_launch_at_login(first.launch_at_login);
    if (first.desktop_shortcut) services.start_desktop_shortcut(true);
    // Set whatever the shell entries returned, so a failed entry does not bring the first-run
    // steps back at the next start.
    update_settings(*state, [](Settings& s) { s.first_run_done = true; });
  }

  if (auto made = services.make_window(*state); !made) return fail(made.error());

  // An explicit "--next" or "--prev" is sent even when the rotation is paused; the automatic first
  // command below is not.
  if (word == "next") {
    send_worker_command(*state, WorkerCommand::Next);
  } else if (word == "prev") {
    send_worker_command(*state, WorkerCommand::Prev);
  } else {
    const auto [paused, has_history] =
        state->store.with([](const Store& s) { return std::pair(s.paused, !s.history.empty()); });
    if (!paused) {
      // An empty history has no item to redraw, so the first command is Next instead of Refresh.
      // The direct tick lets an overdue change happen now and not at the first timer, 30 seconds
      // later.
      send_worker_command(*state, has_history ? WorkerCommand::Refresh : WorkerCommand::Next);
      services.scheduler_tick();
    }
  }
  if (word == "settings" || (!first_run_done_at_start && word != "hidden")) {
    services.open_settings_page();
  }
  services.start_update_thread();
  append_log("started");
  return state;
}

Status run_tray_app(std::span<const std::string> args) {
  auto lock = InstanceLock::acquire(instance_lock_path());
  // A lock that cannot be made at all counts as no other instance.
  if (lock && lock->state() == InstanceLock::State::kTaken) {
    for (int i = 0; i < kHandoffTries; ++i) {
      if (hand_off_to_running_instance(args)) break;
      std::this_thread::sleep_for(kHandoffPause);
    }
    return {};
  }
  if (lock) lock->hold_for_process();
  // Holding the lock means there is no instance to stop, so "--quit" ends here before anything is
  // started.
  if (find_command_word(args) == "quit") return {};

  ProgramTrayServices services;
  auto state = start_tray_app(args, services);
  if (!state) return fail(state.error());
  (*state)->tray_window.load()->run_message_loop();
  services.stop_handoff();

  update_tray_icon(NotifyIconOp::kDelete);
  // The menu's Quit and a handed-over "--quit" only end the message loop, so the worker gets its
  // own stop command here. The thread is detached and is not joined.
  send_worker_command(**state, WorkerCommand::Quit);
  append_log("quit");
  return {};
}

}  // namespace vt
