// "--migrate" as the built program runs it: over a copy of a former install with its registry
// in a simulated desktop, and the checks of its options and of the real install's folders.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../migrate/former_install.h"
#include "child_run.h"

namespace {

namespace fs = std::filesystem;
using vt::testing::ChildRun;
using vt::testing::read_file;

class MigrateCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The folder bears the running test's name, so the tests of this fixture do not share one. It
    // is wiped first because nothing here deletes it after a run.
    dir_ = fs::path(VT_TEST_OUTPUT_DIR) / "main" / info->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    vt::testdata::copy_former_install(dir_ / "old");
  }

  fs::path appdata() const { return dir_ / "old" / "appdata"; }
  fs::path programs() const { return dir_ / "old" / "programs"; }

  ChildRun run(std::vector<std::string> args, std::vector<std::string> env = {}) const {
    args.insert(args.begin(), "--migrate");
    env.push_back("VT_SIM_DESKTOP=" + (dir_ / "old" / "sim").string());
    return vt::testing::run_vistane(dir_, args, env);
  }

  // A hash of every file of the former install, desktop.json included, by its path; the
  // simulated desktop's journal of calls is left out.
  std::map<std::string, std::size_t> hashes() const {
    // Folders go in with the value 0, so a comparison of two maps also catches an empty folder
    // that was added or removed, not just files that changed.
    std::map<std::string, std::size_t> out;
    for (const auto& e : fs::recursive_directory_iterator(dir_ / "old")) {
      const std::string rel = fs::relative(e.path(), dir_ / "old").string();
      if (rel == "sim/calls.jsonl" || rel.starts_with("sim/desktop.lock")) continue;
      out[rel] = e.is_directory() ? 0 : std::hash<std::string>{}(read_file(e.path()));
    }
    return out;
  }

  // Parsed anew at each call, so it gives the registry as the last run left it.
  nlohmann::json registry() const {
    return nlohmann::json::parse(read_file(dir_ / "old" / "sim" / "desktop.json")).at("registry");
  }

  // The expected report as the program prints it.
  std::string expected(const std::string& name) const {
    std::string out;
    for (const auto& l : vt::testdata::expected_report(name, appdata(), programs()))
      out += l + "\n";
    return out;
  }

  fs::path dir_;
};

TEST_F(MigrateCommand, DryRunThenRealRunOverTheFormerInstall) {
  // The root is given with a backslash at both ends, while the keys read back below start with
  // "Test\Migrate\" and no backslash before it.
  const std::vector<std::string> test_folders = {"--appdata",  appdata().string(),
                                                 "--programs", programs().string(),
                                                 "--reg-root", "\\Test\\Migrate\\"};
  const auto before = hashes();
  auto dry_args = test_folders;
  dry_args.push_back("--dry-run");
  const ChildRun dry = run(dry_args);
  EXPECT_EQ(dry.code, 0) << dry.err;
  EXPECT_EQ(dry.out, expected("report-dry.txt"));
  // The registry is one of the hashed files, so this also shows that the dry run changed no key.
  EXPECT_EQ(hashes(), before);

  const ChildRun real = run(test_folders);
  EXPECT_EQ(real.code, 0) << real.err;
  EXPECT_EQ(real.out, expected("report-real.txt"));
  // The old program was started once, with "--quit" alone.
  EXPECT_EQ(read_file(programs() / "started.txt"), "vistaneclassic.exe --quit\n");

  const auto settings = nlohmann::json::parse(read_file(appdata() / "Vistane" / "settings.json"));
  // The whole object is compared, so a setting too many fails as well as a wrong one; the order of
  // the keys in the file does not matter.
  EXPECT_EQ(
      settings,
      (nlohmann::json{{"first_run_done", false}, {"launch_at_login", true}, {"template", "b"}}));
  // The old store is still there to compare with: the data is copied and the old data folder
  // stays, while the old program's folder and shortcuts go.
  EXPECT_EQ(read_file(appdata() / "Vistane" / "store.json"),
            read_file(appdata() / "VistaneClassic" / "store.json"));
  EXPECT_EQ(read_file(appdata() / "Vistane" / "local" / "app.log"),
            "2025-01-02 03:04:05 old app started\n");
  EXPECT_TRUE(fs::exists(appdata() / "VistaneClassic" / "settings.json"));
  EXPECT_FALSE(fs::exists(programs() / "VistaneClassic"));
  EXPECT_FALSE(fs::exists(appdata() / "Desktop" / "Next wallpaper.lnk"));
  EXPECT_FALSE(fs::exists(appdata() / "Microsoft/Windows/Start Menu/Programs/VistaneClassic"));

  // The keys inside the root that were the old program's are gone; the others stay.
  const auto reg = registry();
  std::vector<std::string> keys;
  for (const auto& [k, v] : reg.items()) {
    // A key left without values counts as gone. items() goes through the keys in sorted order, so
    // the expected list must be sorted too.
    if (!v.empty()) keys.push_back(k);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                      "Test\\Migrate\\Control Panel\\Desktop",
                      "Test\\Migrate\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                  }));
  EXPECT_EQ(reg["Test\\Migrate\\Control Panel\\Desktop"]["SCRNSAVE.EXE"]["data"],
            (programs() / "Vistane" / "Vistane.scr").string());
  // The Run key itself stays, as the list above shows, because it still holds another value; just
  // the old program's entry is taken out.
  EXPECT_FALSE(reg["Test\\Migrate\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"].contains(
      "VistaneClassic"));

  // migrate.log: the real run's lines under one time stamp; a second run adds nothing.
  const std::string log = read_file(appdata() / "Vistane" / "migrate.log");
  std::istringstream in(log);
  std::string expected, stamp;
  std::istringstream out(real.out);
  for (std::string line; std::getline(out, line);) {
    std::string logged;
    ASSERT_TRUE(std::getline(in, logged));
    ASSERT_GT(logged.size(), 20u);
    // The stamp is the first 20 characters: "2025-01-02 03:04:05 " would be 10 for the date, 8 for
    // the time and 2 blanks. It is taken from the first line alone, so a later line with another
    // time fails the comparison.
    if (stamp.empty()) stamp = logged.substr(0, 20);
    EXPECT_EQ(logged, stamp + line);
  }
  const ChildRun again = run(test_folders);
  // The old data folder still has its settings.json at this point, so that folder alone does not
  // count as an install.
  EXPECT_EQ(again.out, "no VistaneClassic install found: nothing to do\n");
  EXPECT_EQ(read_file(appdata() / "Vistane" / "migrate.log"), log);
}

TEST_F(MigrateCommand, OptionsAndTheRealInstallsFolders) {
  const std::string a = appdata().string();
  const std::string p = programs().string();
  const std::string together =
      "error: --appdata, --programs and --reg-root go together (--desktop is optional with them)\n";
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string err;
  };
  // An option followed directly by another option word counts as missing, and a root of
  // backslashes alone as empty. The case without arguments stops at VISTANE_DATA_DIR, which
  // "--dry-run" gets past; the last three then fail one step further each, at APPDATA,
  // LOCALAPPDATA and the desktop folder, since each sets what the one before lacked. An empty
  // variable counts as not set.
  const std::vector<Case> cases = {
      {{"--appdata", a, "--programs", p}, {}, together},
      {{"--desktop", a}, {}, together},
      {{"--appdata", "--programs", p, "--reg-root", "T\\M"}, {}, together},
      {{"--appdata", a, "--programs", p, "--reg-root", "\\\\"},
       {},
       "error: --reg-root needs an HKCU subkey\n"},
      {{},
       {},
       "error: VISTANE_DATA_DIR is set: a development run does not migrate the real install "
       "(use --dry-run or the test folders)\n"},
      {{"--dry-run"}, {"APPDATA="}, "error: APPDATA is not set\n"},
      {{"--dry-run"}, {"APPDATA=" + a, "LOCALAPPDATA="}, "error: LOCALAPPDATA is not set\n"},
      {{"--dry-run"},
       {"APPDATA=" + a, "LOCALAPPDATA=" + p, "XDG_DESKTOP_DIR=", "HOME=" + (dir_ / "old").string()},
       "error: no desktop folder\n"},
  };
  // One snapshot serves all the cases, so a refused run that wrote something shows up after the
  // loop.
  const auto before = hashes();
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ChildRun r = run(c.args, c.env);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(hashes(), before);

  // A dry run of the real install looks at the user's own keys, outside any test root.
  const ChildRun real = run(
      {"--dry-run"}, {"APPDATA=" + a, "LOCALAPPDATA=" + p, "XDG_DESKTOP_DIR=" + (a + "/Desktop")});
  EXPECT_EQ(real.code, 0) << real.err;
  // The same message as that of a real run that finds nothing, with "dry run: " in front, and the
  // exit code is 0 here too.
  EXPECT_EQ(real.out, "dry run: no VistaneClassic install found: nothing to do\n");
  EXPECT_EQ(hashes(), before);
}

}  // namespace
