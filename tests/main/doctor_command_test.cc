// "--doctor" on the built program over a simulated desktop of two small monitors whose
// wallpapers are pictures of the user, with a temporary folder of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "child_run.h"

namespace {

namespace fs = std::filesystem;
using OrderedJson = nlohmann::ordered_json;
using vt::testing::ChildRun;
using vt::testing::read_file;

// Splits at line breaks and drops them. Text after the last break is not returned; the check below
// reports it, because start then stops short of the end.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    out.push_back(text.substr(start, nl - start));
  EXPECT_EQ(start, text.size()) << "the report ends with a line break";
  return out;
}

// The check name of a "PASS"/"FAIL" line (the padded column), else the line's first word.
std::string name_of(const std::string& line) {
  // The name column is 18 characters wide and followed by a space, so names of several words stay
  // whole: "start with Windows" fills it exactly. Budget lines and the network line do not match
  // and fall through to their first word.
  static const std::regex check("^(PASS|FAIL) (.{18}) .*$");
  std::smatch m;
  if (std::regex_match(line, m, check)) {
    std::string name = m[2];
    // Cuts the padding after the last character that is not a blank.
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
  }
  return line.substr(0, line.find(' '));
}

// Check lines begin with their verdict and budget lines end with it, so both places are looked at.
bool failed(const std::string& line) {
  return line.size() >= 4 && (line.starts_with("FAIL") || line.ends_with(" FAIL"));
}

class DoctorCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(VT_TEST_OUTPUT_DIR) / "main" / info->name();
    // The folder is named after the test and emptied at the start, so files of an earlier run
    // cannot affect the checks. It is not removed afterwards and can be looked at after a failure.
    fs::remove_all(dir_);
    for (const char* sub : {"sim", "pictures", "tmp", "data"}) fs::create_directories(dir_ / sub);
    const fs::path photos = fs::path(VT_TEST_RESOURCES) / "photos";
    // Copies, so a test can delete a wallpaper without touching the shared resources.
    fs::copy_file(photos / "kinney-lake.jpg", dir_ / "pictures" / "a.jpg");
    fs::copy_file(photos / "rubjerg-lighthouse.jpg", dir_ / "pictures" / "b.jpg");
    // Written in the simulated desktop's own layout, so an unchanged state is unchanged bytes.
    OrderedJson monitors = OrderedJson::array();
    for (int i = 0; i < 2; ++i) {
      // The monitors stand side by side, 64 by 36 pixels: the first spans 0 to 64 and the second
      // 64 to 128.
      const OrderedJson rect{{"left", 64 * i}, {"top", 0}, {"right", 64 * i + 64}, {"bottom", 36}};
      OrderedJson m;
      m["device_path"] = "mon-" + std::to_string(i);
      m["device_name"] = "\\\\.\\DISPLAY" + std::to_string(i + 1);
      m["rect"] = rect;
      m["work"] = rect;
      m["primary"] = i == 0;
      m["wallpaper"] = (dir_ / "pictures" / (i == 0 ? "a.jpg" : "b.jpg")).string();
      monitors.push_back(m);
    }
    desktop_["monitors"] = monitors;
    desktop_["position"] = 2;
    desktop_["screen_saver"] = OrderedJson{{"active", false}, {"timeout", 600}};
    desktop_["transcode"] = false;
    desktop_["registry"] = OrderedJson::object();
    desktop_["failures"] = OrderedJson::object();
    write_desktop();
  }

  // The two-space indent and the final line break are part of the layout that the full run
  // compares byte for byte. The ordered JSON type matters too, as it keeps the keys in the order
  // they were added.
  void write_desktop() const { std::ofstream(dir_ / "sim" / "desktop.json") << desktop_.dump(2) << "\n"; }

  // TMPDIR leads temporary files into the test's own folder, which is how the tests can tell that
  // none stay behind.
  ChildRun doctor(std::vector<std::string> args) const {
    args.insert(args.begin(), "--doctor");
    return vt::testing::run_vistane(
        dir_, args,
        {"VT_SIM_DESKTOP=" + (dir_ / "sim").string(), "TMPDIR=" + (dir_ / "tmp").string()});
  }

  // The exit code and the error line follow the failed lines of the report.
  static void expect_exit_follows_report(const ChildRun& run,
                                         const std::vector<std::string>& lines) {
    // The expected code comes from the report itself, because a slow machine may miss a render
    // budget. A report and an exit code that disagree still fail.
    const bool any_failed = std::any_of(lines.begin(), lines.end(), failed);
    EXPECT_EQ(run.code, any_failed ? 1 : 0) << run.out;
    EXPECT_EQ(run.err, any_failed ? "error: doctor found problems\n" : "");
  }

  fs::path dir_;
  // Held in memory only; a change takes effect for the program after write_desktop().
  OrderedJson desktop_;
};

TEST_F(DoctorCommand, NoApplyReportsEveryCheckInOrder) {
  const ChildRun run = doctor({"--no-apply"});
  const std::vector<std::string> lines = lines_of(run.out);
  ASSERT_FALSE(lines.empty()) << run.err;
  EXPECT_EQ(lines.front(), "Vistane 0.3.0 doctor");
  std::vector<std::string> names;
  // Starts at 1 to pass over the title line, so lines[i] belongs to want[i - 1].
  for (std::size_t i = 1; i < lines.size(); ++i) names.push_back(name_of(lines[i]));
  // With --no-apply the report has no lines for applying and restoring. Monitor and wallpaper
  // appear twice, once per monitor.
  const std::vector<std::string> want = {
      "store",          "fonts",     "photos",    "quotes", "mottos",        "monitor",
      "monitor",        "wallpaper", "wallpaper", "policy", "render 1080p",  "render 4K",
      "render D 1080p", "BUDGET",    "BUDGET",    "BUDGET", "desktop entry", "start with Windows",
      "screen saver",   "network"};
  EXPECT_EQ(names, want) << run.out;
  // Has to stop the test, since the checks below read lines at fixed positions.
  ASSERT_EQ(lines.size(), want.size() + 1);

  EXPECT_EQ(lines[1], "PASS store              " + (dir_ / "data").string() +
                          " \xC2\xB7 0 own quotes, 0 events");
  EXPECT_EQ(lines[6], "PASS monitor            #0 64x36 work 64x36 primary mon-0");
  EXPECT_EQ(lines[7], "PASS monitor            #1 64x36 work 64x36 mon-1");
  EXPECT_EQ(lines[8],
            "PASS wallpaper          #0 position 2 " + (dir_ / "pictures" / "a.jpg").string());
  EXPECT_EQ(lines[10], "PASS policy             wallpaper can be changed");
  // The time varies from run to run, so only its form is checked, including the blank that ends
  // the line.
  EXPECT_TRUE(std::regex_match(lines[11], std::regex("PASS render 1080p       \\d+ ms ")))
      << lines[11];
  EXPECT_TRUE(std::regex_match(
      lines[13], std::regex("PASS render D 1080p     \\d+ ms \\(slowest: (ink|stack|photo)\\) ")))
      << lines[13];
  // The budgets in their order with their limits; strictly below passes.
  const std::regex budget("BUDGET (\\w+) (\\d+) limit (\\d+) (PASS|FAIL)");
  // This order differs from the render lines above: the D template comes first here but was
  // reported last there.
  const std::pair<std::string, int> budgets[] = {
      {"render_d_1080p_ms", 400}, {"render_1080p_ms", 400}, {"render_4k_ms", 1500}};
  for (int i = 0; i < 3; ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[14 + i], m, budget)) << lines[14 + i];
    EXPECT_EQ(m[1], budgets[i].first);
    EXPECT_EQ(std::stoi(m[3]), budgets[i].second);
    // The verdict is worked out again from the numbers in the line, so the test does not depend on
    // the speed of the machine: 399 of 400 is PASS, 400 of 400 is FAIL.
    EXPECT_EQ(m[4], std::stoi(m[2]) < budgets[i].second ? "PASS" : "FAIL");
  }
  EXPECT_EQ(lines[17], "PASS desktop entry      off");
  EXPECT_EQ(lines[18], "PASS start with Windows off");
  EXPECT_EQ(lines.back(),
            "network calls: only the update check of "
            "https://download.vistane.app/releases/latest.json (weekly with setting "
            "check_updates, or About > Check for updates)");
  expect_exit_follows_report(run, lines);
  EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
}

TEST_F(DoctorCommand, AFailedCheckFailsTheCommandAndAPolicySkipsTheApply) {
  desktop_["registry"] =
      OrderedJson{{"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\ActiveDesktop",
                   {{"NoChangingWallPaper", {{"type", "dword"}, {"data", 1}}}}}};
  // SetUp has already written a desktop without the policy, so the file needs writing again before
  // the run.
  write_desktop();
  // Runs without --no-apply, so the missing apply and restore lines checked below are due to the
  // policy alone.
  const ChildRun run = doctor({});
  const std::vector<std::string> lines = lines_of(run.out);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "FAIL policy             Group Policy: NoChangingWallPaper"),
            lines.end())
      << run.out;
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "error: doctor found problems\n");
  for (const std::string& line : lines) {
    EXPECT_NE(name_of(line), "apply + read back");
    EXPECT_NE(name_of(line), "restore");
  }
}

TEST_F(DoctorCommand, FullRunPutsEverythingBackAsItWas) {
  // Both data files are written on one line in a layout of the test's own, so a run that loaded
  // and saved them again would most likely change their bytes.
  std::ofstream(dir_ / "data" / "settings.json") << R"({"template": "c", "check_updates": false})";
  std::ofstream(dir_ / "data" / "store.json")
      << R"({"events": [{"id": "e1", "title": "Trip", "date": "2026-12-30"}], "paused": true})";
  const std::string settings = read_file(dir_ / "data" / "settings.json");
  const std::string store = read_file(dir_ / "data" / "store.json");
  // Read before the run, as the comparison further down is with these exact bytes.
  const std::string desktop = read_file(dir_ / "sim" / "desktop.json");

  const ChildRun run = doctor({});
  const std::vector<std::string> lines = lines_of(run.out);
  // Gives the first line whose check has this name, or the end of the list when there is none.
  const auto find = [&](std::string_view name) {
    return std::find_if(lines.begin(), lines.end(),
                        [&](const std::string& l) { return name_of(l) == name; });
  };
  ASSERT_NE(find("apply + read back"), lines.end()) << run.out;
  EXPECT_TRUE(std::regex_match(*find("apply + read back"),
                               std::regex("PASS apply \\+ read back  2 monitor\\(s\\) in \\d+ ms")))
      << run.out;
  EXPECT_EQ(*find("restore"),
            "PASS restore            wallpaper put back as it was before the doctor ran");
  EXPECT_EQ(*find("store"), "PASS store              " + (dir_ / "data").string() +
                                " \xC2\xB7 0 own quotes, 1 events");
  expect_exit_follows_report(run, lines);

  // The data files and the desktop as they were, and nothing left behind: no picture, no
  // probe file, no backup copy.
  EXPECT_EQ(read_file(dir_ / "data" / "settings.json"), settings);
  EXPECT_EQ(read_file(dir_ / "data" / "store.json"), store);
  EXPECT_EQ(read_file(dir_ / "sim" / "desktop.json"), desktop);
  EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
  std::vector<std::string> data_files;
  // Searches subfolders too and keeps relative paths, so a stray file shows where it lies. The log
  // is left out, as the program may write it during a run.
  for (const auto& e : fs::recursive_directory_iterator(dir_ / "data")) {
    if (e.is_regular_file() && e.path().filename() != "app.log")
      data_files.push_back(fs::relative(e.path(), dir_ / "data").string());
  }
  // Directory iteration has no fixed order, so the names are sorted before they are compared.
  std::sort(data_files.begin(), data_files.end());
  EXPECT_EQ(data_files, (std::vector<std::string>{"settings.json", "store.json"}));
  // The position was changed to Fill for the apply and set back.
  EXPECT_NE(read_file(dir_ / "sim" / "calls.jsonl").find(R"("call":"SetPosition","args":[2])"),
            std::string::npos);
}

TEST_F(DoctorCommand, AWallpaperThatIsGoneIsReportedAndTheOtherMonitorStillPutBack) {
  // The desktop state still names this file, and its transcode setting is off, so there is no
  // other copy to restore from.
  fs::remove(dir_ / "pictures" / "b.jpg");
  const ChildRun run = doctor({});
  const std::vector<std::string> lines = lines_of(run.out);
  const std::string gone = (dir_ / "pictures" / "b.jpg").string();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "FAIL restore            " + gone + " is gone and Windows had no copy of it"),
            lines.end())
      << run.out;
  EXPECT_EQ(run.code, 1);
  const auto state = nlohmann::json::parse(read_file(dir_ / "sim" / "desktop.json"));
  // Monitor 0 gets its picture back although the restore of monitor 1 failed, so one failure must
  // not end the loop over the monitors.
  EXPECT_EQ(state["monitors"][0]["wallpaper"], (dir_ / "pictures" / "a.jpg").string());
  // The temporary pictures have to go even when the restore was incomplete.
  EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
}

}  // namespace
