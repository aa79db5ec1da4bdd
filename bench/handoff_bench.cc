// libs: vt_app
// One hand-off round trip as a second launch makes it: connect to the running instance's
// socket, send the command line, the acceptor hands it to the UI thread as WM_COPYDATA, the
// window procedure reads it, the reply comes back.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/handoff.h"
#include "app/tray_window.h"
#include "model/folders.h"
#include "platform/handoff_channel.h"

namespace vt {
namespace {

void BM_HandoffRoundTrip(benchmark::State& bench) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("vt-handoff-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ::setenv("VISTANE_DATA_DIR", dir.c_str(), 1);
  std::filesystem::create_directories(local_dir());

  auto channel = make_worker_channel();
  auto state = std::make_shared<AppState>(load_font_database("/nonexistent"), Settings{},
                                          Store{}, channel.first, CivilDate(), 0);
  MessageWindow window(tray_window_proc);
  state->tray_window.store(&window);
  set_app_state(state);
  std::thread ui([&] { window.run_message_loop(); });
  auto server = HandoffServer::start(handoff_socket_path(), [&](const CopyData& data) {
    Message m = make_message(WM_COPYDATA);
    m.copy_data = std::make_shared<const CopyData>(data);
    return window.send(std::move(m), std::chrono::milliseconds(3000)).value_or(0);
  });
  if (!server) {
    bench.SkipWithError(server.error().full().c_str());
  } else {
    const std::vector<std::string> args = {"vistane", "--hidden"};
    for (auto _ : bench) {
      if (!hand_off_to_running_instance(args)) bench.SkipWithError("a hand-off was not taken");
    }
  }
  window.post_quit_message(0);
  ui.join();
  server->reset();
  set_app_state(nullptr);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_HandoffRoundTrip)->Unit(benchmark::kMicrosecond)->Repetitions(9)->UseRealTime();

}  // namespace
}  // namespace vt
