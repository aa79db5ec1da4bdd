// The running application as real processes: one instance per data folder, the hand-off from a
// second launch, "--quit", and what a child of the application or another user can do to it.
// Every process is started here, in a folder of the test's own, and ended before the test ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/handoff_channel.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The status line every wallpaper change of the worker writes, whether it worked or not.
bool is_status_line(const std::string& line) {
  return line.find("Wallpaper updated on ") != std::string::npos ||
         line.find("Could not change the wallpaper: ") != std::string::npos;
}

class TrayApp : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(VT_TEST_OUTPUT_DIR) / "tray" / info->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
    fs::create_directories(dir_ / "bin");
  }

  void TearDown() override {
    if (browser_ > 0) ::kill(browser_, SIGKILL);
    for (pid_t pid : started_) {
      if (::waitpid(pid, nullptr, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
    }
  }

  fs::path data() const { return dir_ / "data"; }
  fs::path local() const { return data() / "local"; }
  std::string log() const { return read_file(local() / "app.log"); }
  std::size_t status_lines() const {
    std::istringstream in(log());
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) n += is_status_line(line) ? 1 : 0;
    return n;
  }

  std::vector<std::string> environment() const {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string_view kv(*e);
      if (kv.starts_with("VISTANE_DATA_DIR=") || kv.starts_with("VT_DATA_DIR=") ||
          kv.starts_with("VT_SIM_DESKTOP=") || kv.starts_with("VT_NO_BROWSER=") ||
          kv.starts_with("PATH=")) {
        continue;
      }
      env.emplace_back(kv);
    }
    env.push_back("VISTANE_DATA_DIR=" + data().string());
    env.push_back("VT_SIM_DESKTOP=" + (dir_ / "sim").string());
    const char* path = std::getenv("PATH");
    env.push_back("PATH=" + (dir_ / "bin").string() + ":" + (path ? path : "/usr/bin:/bin"));
    if (no_browser_) env.push_back("VT_NO_BROWSER=1");
    return env;
  }

  // Starts the program with these arguments (the program path is added first).
  pid_t start(const std::vector<std::string>& args, const fs::path& out = "/dev/null") {
    std::vector<std::string> argv_s = {VT_VISTANE_EXE};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    auto env_s = environment();
    std::vector<char*> envp;
    for (auto& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    EXPECT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    started_.push_back(pid);
    return pid;
  }

  // The exit code, or none when the process still runs after the limit.
  std::optional<int> wait_exit(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    do {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(5ms);
    } while (Clock::now() < end);
    return std::nullopt;
  }

  std::optional<int> run(const std::vector<std::string>& args,
                         std::chrono::milliseconds limit = 5s) {
    return wait_exit(start(args), limit);
  }

  template <class Pred>
  bool wait_until(Pred pred, std::chrono::milliseconds limit = 10s) {
    const auto end = Clock::now() + limit;
    while (!pred()) {
      if (Clock::now() >= end) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }

  // Starts the application and waits until it has logged "started" and its first status.
  pid_t start_app(const std::vector<std::string>& args = {"--hidden"}) {
    const std::size_t before = count_of(log(), " started\n");
    const pid_t pid = start(args);
    EXPECT_TRUE(wait_until([&] { return count_of(log(), " started\n") > before; })) << log();
    return pid;
  }

  std::size_t rss_kib(pid_t pid) const {
    std::istringstream in(read_file(fs::path("/proc") / std::to_string(pid) / "status"));
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with("VmRSS:")) return std::stoul(line.substr(6));
    }
    return 0;
  }

  fs::path socket_path() const {
    // The data folder is overridden, so the socket's name carries the folder's hash.
    for (const auto& entry : fs::directory_iterator(local())) {
      if (entry.path().filename().string().starts_with("VistaneTray-dev-")) return entry.path();
    }
    return {};
  }

  // Two small monitors side by side on the simulated desktop, so that a change is quick.
  void two_monitors() {
    fs::create_directories(dir_ / "sim");
    std::ofstream(dir_ / "sim" / "desktop.json") << R"({
  "monitors": [
    {"device_path": "\\\\?\\DISPLAY#VTS0001#1&0&UID0#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}",
     "device_name": "\\\\.\\DISPLAY1",
     "rect": {"left": 0, "top": 0, "right": 320, "bottom": 180},
     "work": {"left": 0, "top": 0, "right": 320, "bottom": 160},
     "primary": true, "wallpaper": null},
    {"device_path": "\\\\?\\DISPLAY#VTS0002#1&0&UID1#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}",
     "device_name": "\\\\.\\DISPLAY2",
     "rect": {"left": 320, "top": 0, "right": 576, "bottom": 144},
     "work": {"left": 320, "top": 0, "right": 576, "bottom": 144},
     "primary": false, "wallpaper": null}
  ],
  "position": 4
})";
  }

  std::size_t updates() const { return count_of(log(), "Wallpaper updated on 2 monitor(s) in "); }

  fs::path dir_;
  bool no_browser_ = true;
  pid_t browser_ = 0;
  std::vector<pid_t> started_;
};

TEST_F(TrayApp, QuitWithNothingRunningEndsAtOnceAndTouchesNoDataFile) {
  const auto t0 = Clock::now();
  EXPECT_EQ(run({"--quit"}), 0);
  EXPECT_LT(Clock::now() - t0, 2s);
  EXPECT_EQ(log().find("started"), std::string::npos);
  EXPECT_FALSE(fs::exists(data() / "settings.json"));
  EXPECT_FALSE(fs::exists(data() / "store.json"));
}

TEST_F(TrayApp, ASecondLaunchHandsItsWordOverAndQuitEndsTheFirst) {
  const pid_t app = start_app();
  ASSERT_TRUE(wait_until([&] { return status_lines() == 1; })) << log();
  // The first run wrote its settings and the three shell entries of the default settings.
  EXPECT_NE(read_file(data() / "settings.json").find("\"first_run_done\": true"),
            std::string::npos);
  const std::string desktop = read_file(dir_ / "sim" / "desktop.json");
  EXPECT_NE(desktop.find("VistaneNext"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("--hidden"), std::string::npos) << desktop;
  EXPECT_TRUE(wait_until([&] { return fs::exists(dir_ / "sim" / "Desktop" / "Next wallpaper.lnk"); }));

  const auto t0 = Clock::now();
  EXPECT_EQ(run({"--next"}), 0);
  EXPECT_LT(Clock::now() - t0, 1s);
  EXPECT_TRUE(wait_until([&] { return status_lines() == 2; })) << log();

  // A bare second launch opens the settings page of the running one.
  EXPECT_EQ(run({}), 0);
  EXPECT_TRUE(wait_until([&] { return fs::exists(local() / "settings-url.txt"); }));
  EXPECT_EQ(count_of(log(), " started\n"), 1u) << log();

  // "--quit" hears back before the first ends, so it does not try again.
  const auto t1 = Clock::now();
  EXPECT_EQ(run({"--quit"}), 0);
  EXPECT_LT(Clock::now() - t1, 1s);
  EXPECT_EQ(wait_exit(app, 5s), 0);
  EXPECT_NE(log().find(" quit\n"), std::string::npos) << log();
  // Nothing runs any more: the next "--quit" finds nobody and ends too.
  EXPECT_EQ(run({"--quit"}), 0);
}

TEST_F(TrayApp, AChildOfTheAppDoesNotKeepTheInstanceAfterTheAppEnds) {
  // The browser the first run opens the settings page in: a stand-in that stays a while.
  no_browser_ = false;
  const fs::path stub = dir_ / "bin" / "xdg-open";
  {
    std::ofstream out(stub);
    out << "#!/bin/sh\necho $$ > \"" << (dir_ / "browser.pid").string()
        << "\"\nexec sleep 30\n";
  }
  fs::permissions(stub, fs::perms::owner_all);
  const pid_t app = start_app({});
  ASSERT_TRUE(wait_until([&] { return fs::exists(dir_ / "browser.pid"); })) << log();
  const pid_t browser = browser_ = std::stoi(read_file(dir_ / "browser.pid"));

  EXPECT_EQ(run({"--quit"}), 0);
  EXPECT_EQ(wait_exit(app, 5s), 0);
  ASSERT_EQ(::kill(browser, 0), 0) << "the browser stand-in should still run";
  // The browser still runs, yet a new launch becomes the instance instead of handing over.
  const pid_t second = start_app();
  EXPECT_EQ(count_of(log(), " started\n"), 2u) << log();
  EXPECT_EQ(run({"--quit"}), 0);
  EXPECT_EQ(wait_exit(second, 5s), 0);
}

TEST_F(TrayApp, AProcessOfAnotherUserCannotHandOff) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a process as nobody";
  const pid_t app = start_app();
  // Open every folder and the socket to everyone, so that only the peer check is left.
  for (fs::path p = socket_path(); p != dir_.parent_path(); p = p.parent_path()) {
    ::chmod(p.c_str(), 0777);
  }
  const fs::path socket = socket_path();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const std::string text("--quit", 7);
    const auto reply = vt::send_handoff(
        socket, vt::kHandoffTag,
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), 2s);
    ::_exit(reply.has_value() ? 1 : 0);
  }
  EXPECT_EQ(wait_exit(child, 5s), 0) << "the other user's hand-off was answered";
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(wait_exit(app, 0ms), std::nullopt) << "the app quit on another user's word";
  EXPECT_EQ(run({"--quit"}), 0);
  EXPECT_EQ(wait_exit(app, 5s), 0);
}

TEST_F(TrayApp, AThousandHandOffsAreAllAnsweredAndTheAppDoesNotGrow) {
  const pid_t app = start_app();
  // The first wallpaper change is done before memory is measured.
  ASSERT_TRUE(wait_until([&] { return status_lines() == 1; }, 30s)) << log();
  const fs::path socket = socket_path();
  const std::string text("--hidden", 9);
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  auto hand_offs = [&](int n) {
    int answered = 0;
    for (int i = 0; i < n; ++i) {
      answered += vt::send_handoff(socket, vt::kHandoffTag, bytes, 3s) == vt::kHandoffReply;
    }
    return answered;
  };
  ASSERT_EQ(hand_offs(200), 200);  // warm-up: the allocator settles
  const std::size_t before = rss_kib(app);
  EXPECT_EQ(hand_offs(1000), 1000);
  const std::size_t after = rss_kib(app);
  EXPECT_LT(after, before + 1024) << before << " KiB before, " << after << " KiB after";
  EXPECT_EQ(run({"--quit"}), 0);
  EXPECT_EQ(wait_exit(app, 5s), 0);
}

TEST_F(TrayApp, TheAppChangesBothMonitorsAndASecondLaunchChangesThemAgain) {
  two_monitors();
  const pid_t app = start_app();
  ASSERT_TRUE(wait_until([&] { return updates() == 1; }, 30s)) << log();
  auto wallpapers = [&] {
    std::vector<std::string> out;
    const std::string desktop = read_file(dir_ / "sim" / "desktop.json");
    for (auto at = desktop.find("\"wallpaper\": \""); at != std::string::npos;
         at = desktop.find("\"wallpaper\": \"", at + 1)) {
      const auto start = at + 14;
      out.push_back(desktop.substr(start, desktop.find('"', start) - start));
    }
    return out;
  };
  const auto first = wallpapers();
  ASSERT_EQ(first.size(), 2u) << read_file(dir_ / "sim" / "desktop.json");
  for (const auto& w : first) {
    EXPECT_TRUE(w.starts_with((local() / "renders").string())) << w;
    EXPECT_TRUE(w.ends_with(".png")) << w;
    EXPECT_TRUE(fs::exists(w)) << w;
  }

  const auto t0 = Clock::now();
  EXPECT_EQ(run({"--next"}), 0);
  EXPECT_LT(Clock::now() - t0, 1s);
  EXPECT_TRUE(wait_until([&] { return updates() == 2; }, 30s)) << log();
  EXPECT_NE(wallpapers(), first);
  // "--apply" goes to the running app too, which redraws.
  EXPECT_EQ(wait_exit(start({"--apply"}, dir_ / "apply.out"), 5s), 0);
  EXPECT_EQ(read_file(dir_ / "apply.out"), "handed to the running app\n");
  EXPECT_TRUE(wait_until([&] { return updates() == 3; }, 30s)) << log();
  // The history the worker wrote back is in "store.json".
  EXPECT_NE(read_file(data() / "store.json").find("\"history\""), std::string::npos);

  EXPECT_EQ(run({"--quit"}), 0);
  EXPECT_EQ(wait_exit(app, 5s), 0);
}

}  // namespace

// A "--settings" handed to the running app opens its page in the desktop's browser: the
// stand-in "xdg-open" on PATH writes down the one argument it was given.
TEST_F(TrayApp, AHandedOverSettingsWordOpensThePageInTheBrowser) {
  no_browser_ = false;
  const fs::path opened = dir_ / "opened.txt";
  const fs::path stub = dir_ / "bin" / "xdg-open";
  {
    std::ofstream out(stub);
    out << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> \"" << opened.string() << "\"\n";
  }
  fs::permissions(stub, fs::perms::owner_all);
  // Not a first run, so the start-up itself opens no page.
  std::ofstream(data() / "settings.json") << R"({"first_run_done": true})";
  const pid_t app = start_app();

  EXPECT_EQ(run({"--settings"}), 0);
  ASSERT_TRUE(wait_until([&] { return fs::exists(opened) && !read_file(opened).empty(); }))
      << log();
  // The browser is given the private page that sends it on; the address is in that page only.
  const fs::path page = data() / "local" / "settings-open.html";
  const std::string line = read_file(opened);
  EXPECT_EQ(line, "1|file://" + page.string() + "\n");
  const std::string text = read_file(page);
  EXPECT_NE(text.find("location.replace(\"http://127.0.0.1:"), std::string::npos) << text;
  EXPECT_NE(text.find("/#"), std::string::npos) << text;  // no query, then the token

  EXPECT_EQ(run({"--quit"}), 0);
  EXPECT_EQ(wait_exit(app, 5s), 0);
}
