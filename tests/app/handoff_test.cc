/*
 * Checks how a second launch passes its command line to the instance that is already running. The
 * arguments are joined to one text, which travels as a tagged data message; the receiver picks the
 * first tray word and turns it into a worker command, the settings page, a quit or nothing. Most
 * cases call the receiver directly on a shared state with a window whose loop runs in the test.
 * The last test goes the whole way, through the socket server and a window on its own thread, and
 * so has to take its parts down in order.
 */
#include "app/handoff.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "app/tray_window.h"
#include "app_fixture.h"
#include "platform/handoff_channel.h"
#include "server/settings_server.h"

namespace vt {
namespace {

using namespace std::chrono_literals;
using testdata::make_state;
using testdata::TempDataDir;

TEST(FindCommandWord, FirstTrayWordAfterTheProgramPath) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string_view> word;
  };
  // Matching is exact: upper case or a trailing blank makes an argument no tray word, and the
  // search goes on past unknown ones, so "x" before "--prev" does not hide it.
  const Case cases[] = {
      {{}, std::nullopt},
      {{"--next"}, std::nullopt},  // the program path is never a word
      {{"vistane"}, std::nullopt},
      {{"vistane", "--next", "--prev"}, "next"},
      {{"vistane", "x", "--prev"}, "prev"},
      {{"vistane", "--NEXT", "--next "}, std::nullopt},
      {{"vistane", "--hidden"}, "hidden"},
      {{"vistane", "--settings", "--quit"}, "settings"},
      {{"vistane", "-", "--apply"}, "apply"},
      {{"vistane", "--restore"}, "restore"},
      {{"vistane", "--quit"}, "quit"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find_command_word(c.args), c.word) << testing::PrintToString(c.args);
  }
}

TEST(HandoffText, ArgumentsAfterThePathJoinedWithABlankAndANul) {
  EXPECT_EQ(handoff_text(std::vector<std::string>{"vistane"}), std::string("\0", 1));
  // The length is given because a plain literal would stop at the NUL: ten characters of text and
  // the NUL make 11.
  EXPECT_EQ(handoff_text(std::vector<std::string>{"vistane", "--next", "a b"}),
            std::string("--next a b\0", 11));
}

// The shared state with its channel's receiving end and a window, as in the running program.
struct RunningState {
  // The order of the members matters. The folder comes first, so the environment points at it
  // before the state and the window are made, and it goes last, after both are gone.
  TempDataDir data;
  std::pair<WorkerSender, WorkerReceiver> channel = make_worker_channel();
  std::shared_ptr<AppState> state = make_state(channel.first);
  // The program's procedure, and a test timer that ends the loop when nothing else does.
  MessageWindow window{[](MessageWindow& w, const Message& m) -> std::intptr_t {
    if (m.message == WM_TIMER && m.wparam == kProbeTimer) {
      w.post_quit_message(kNoQuit);
      return 0;
    }
    return tray_window_proc(w, m);
  }};
  static constexpr std::uintptr_t kProbeTimer = 77;
  // An exit code that tells the probe's end of the loop from a real quit.
  static constexpr int kNoQuit = 99;

  RunningState() {
    // The window is stored before the state is published, so whoever finds the state finds its
    // window too.
    state->tray_window.store(&window);
    set_app_state(state);
  }
  // Runs before the members are destroyed, so the shared state is withdrawn while the window still
  // exists.
  ~RunningState() { set_app_state(nullptr); }

  // Empties the channel without waiting, so a second call returns just what was sent in between.
  std::vector<WorkerCommand> commands() {
    std::vector<WorkerCommand> out;
    while (auto c = channel.second.try_recv()) out.push_back(*c);
    return out;
  }
  // Whether a quit was posted: the loop then ends before the probe timer can fire.
  bool quit_posted() {
    // Without this timer the loop would wait forever in the cases where no quit was posted.
    window.set_timer(kProbeTimer, 1ms);
    return window.run_message_loop() != kNoQuit;
  }
};

// Copies the bytes as they are, NULs included when the text is a std::string; a plain literal ends
// at its first NUL.
CopyData frame(std::string_view text, std::uintptr_t tag = kHandoffTag) {
  return CopyData{tag, std::vector<std::uint8_t>(text.begin(), text.end())};
}

TEST(ReceiveHandoff, EachCommandLineBecomesOneAction) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<WorkerCommand> commands;
    bool settings_page;
    bool quit;
  };
  // A text without any tray word opens the settings page, like a bare launch. That is why the
  // quoted "--next x" and the word with a bad byte stuck to it expect the page, while "--hidden"
  // is a known word that asks for nothing.
  const Case cases[] = {
      {"next", std::string("--next\0", 7), {WorkerCommand::Next}, false, false},
      {"the first tray word wins", "--next --prev", {WorkerCommand::Next}, false, false},
      {"an unknown word is skipped", "--nope --prev", {WorkerCommand::Prev}, false, false},
      {"apply", "--apply", {WorkerCommand::Apply}, false, false},
      {"restore", "--restore", {WorkerCommand::Restore}, false, false},
      {"a bare launch opens the settings page", std::string("\0", 1), {}, true, false},
      {"settings", "--settings", {}, true, false},
      {"hidden does nothing", "--hidden", {}, false, false},
      {"quit ends the instance", "--quit", {}, false, true},
      {"every trailing NUL goes", std::string("--prev\0\0\0", 9), {WorkerCommand::Prev}, false,
       false},
      {"split at any white space", "a\t--prev\n", {WorkerCommand::Prev}, false, false},
      {"a no-break space splits too", "x\u00a0--restore", {WorkerCommand::Restore}, false,
       false},
      {"a blank inside a word keeps it whole", "\"--next x\"", {}, true, false},
      {"bad bytes become U+FFFD and no word", "\xff--next", {}, true, false},
      {"bad bytes elsewhere leave the word", "\xff --next", {WorkerCommand::Next}, false, false},
  };
  ::setenv("VT_NO_BROWSER", "1", 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh state and folder for each case, so an address file or a command of one case cannot
    // satisfy the next.
    RunningState running;
    const CopyData data = frame(c.text);
    EXPECT_EQ(receive_handoff(&data), kHandoffReply);
    EXPECT_EQ(running.commands(), c.commands);
    // Under VT_NO_BROWSER the page's address goes to a file instead of a browser.
    EXPECT_EQ(std::filesystem::exists(local_dir() / "settings-url.txt"), c.settings_page);
    // The server's host is not part of RunningState, so the case stops it here, before its state
    // and folder go away.
    settings_server_host().stop();
    EXPECT_EQ(running.quit_posted(), c.quit);
  }
}

TEST(ReceiveHandoff, AnotherProgramsMessageIsAnsweredWithZero) {
  RunningState running;
  const CopyData other = frame("--next", 0x1234);
  EXPECT_EQ(receive_handoff(&other), 0);
  // The right tag without any data is refused as well; the tag alone is not enough.
  const CopyData null_data{kHandoffTag, std::nullopt};
  EXPECT_EQ(receive_handoff(&null_data), 0);
  EXPECT_EQ(receive_handoff(nullptr), 0);
  EXPECT_TRUE(running.commands().empty());
  // Before the state exists a word does nothing, and the reply still comes.
  set_app_state(nullptr);
  const CopyData next = frame("--next");
  EXPECT_EQ(receive_handoff(&next), kHandoffReply);
  EXPECT_TRUE(running.commands().empty());
}

TEST(HandOffToRunningInstance, ReachesTheWindowOfTheSameDataFolderOnly) {
  TempDataDir data;
  const std::vector<std::string> args = {"vistane", "--prev"};
  EXPECT_FALSE(hand_off_to_running_instance(args));  // nothing runs

  auto channel = make_worker_channel();
  auto state = make_state(channel.first);
  set_app_state(state);
  // The window outlives its loop, which runs on a thread of its own as the UI thread does.
  MessageWindow ui_window(tray_window_proc);
  // The thread and the server's handler hold this plain pointer, so the window has to outlive
  // both.
  MessageWindow* window = &ui_window;
  state->tray_window.store(window);
  std::thread ui([window] { window->run_message_loop(); });
  std::filesystem::create_directories(local_dir());
  // The handler passes the data to the window's thread and waits up to 3 s for its answer. With no
  // answer it gives 0, the same value a refused message gets, so the sender sees a hand-off that
  // was not taken.
  auto server = HandoffServer::start(handoff_socket_path(), [window](const CopyData& d) {
    Message m = make_message(WM_COPYDATA);
    m.copy_data = std::make_shared<const CopyData>(d);
    return window->send(std::move(m), 3s).value_or(0);
  });
  ASSERT_TRUE(server.has_value()) << server.error().full();
  EXPECT_TRUE(hand_off_to_running_instance(args));
  // No waiting is needed: the reply comes back after the window's procedure has run, so the
  // command is already in the channel.
  EXPECT_EQ(channel.second.try_recv(), WorkerCommand::Prev);

  // Another data folder is another instance.
  ::setenv("VISTANE_DATA_DIR", (data.dir() / "other").c_str(), 1);
  EXPECT_FALSE(hand_off_to_running_instance(args));
  ::setenv("VISTANE_DATA_DIR", data.dir().c_str(), 1);

  // The quit must end the window's loop, or the join below would never return.
  EXPECT_TRUE(hand_off_to_running_instance(std::vector<std::string>{"vistane", "--quit"}));
  ui.join();
  // The window's loop has ended: the next hand-off is not taken.
  EXPECT_FALSE(hand_off_to_running_instance(args));
  // The server goes first, as its handler is the last user of the window's pointer; then the state
  // is withdrawn.
  server->reset();
  set_app_state(nullptr);
}

}  // namespace
}  // namespace vt
