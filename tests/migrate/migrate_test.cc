// The migration over a copy of a former install in a folder of the test's own: its registry in
// a simulated desktop, the old program's start recorded by a stand-in launcher.
#include "migrate/migrate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/utf16.h"
#include "desktop/registry_values.h"
#include "former_install.h"
#include "platform/sim_desktop.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using namespace std::literals;

// Passed as the context's registry root. The old program's entries sit below this key, and the
// checks compare values inside it with one of the same name outside, so the prefix decides what
// the migration may delete.
constexpr std::string_view kRoot = "Test\\Migrate";
// Where an install is detected. Cases steer the detection through it: with the key deleted there
// is nothing to migrate, while an UninstallString alone is enough to be found.
const std::string kUninstall =
    "Test\\Migrate\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VistaneClassic";

// Binary mode keeps every byte for exact comparisons. A file that can't be opened yields an empty
// string, the same as an empty file, so existence has to be checked separately.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Makes the parent folders first and replaces an existing file. The stream is a temporary that
// closes at the end of its statement, so the text is written out before the function returns. Zero
// bytes in the view are written too.
void write_file(const fs::path& p, std::string_view text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Every file below the folder (links by their target text) with its contents.
std::map<std::string, std::string> tree_of(const fs::path& root) {
  // Two of these maps are equal only if names, kinds and contents all match. A missing root makes
  // the iterator throw, which fails the test instead of giving an empty map.
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string rel = fs::relative(it->path(), root).string();
    // Asked before is_directory, which follows links: a link to a folder would otherwise be listed
    // as a folder.
    if (it->is_symlink()) {
      out[rel] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      // The slash keeps a folder apart from an empty file of the same name, and lets empty folders
      // count in a comparison.
      out[rel + "/"] = "";
    } else {
      out[rel] = read_file(it->path());
    }
  }
  return out;
}

// Stands in for starting programs: each call is kept as one line, the program and its arguments
// joined by blanks, and nothing is run.
class RecordingLauncher final : public ProcessLauncher {
 public:
  Result<std::unique_ptr<ChildProcess>> start_hidden(
      std::string_view program, const std::vector<std::string>& args) override {
    std::string call(program);
    for (const auto& a : args) call += " " + a;
    // Recorded before the refusal, so a refused start is still seen as an attempt.
    started.push_back(call);
    if (refuse) return fail("No such file or directory");
    return finished_child(0);
  }
  std::vector<std::string> started;
  bool refuse = false;
};

// The members are public because the case tables hold lambdas that change the fixture through a
// Migrate reference, and protected members can't be reached that way from a test's derived class.
class Migrate : public ::testing::Test {
 public:
  // Table tests also call this by hand between cases, so it must reset whatever a case can change.
  // State added to the fixture needs a reset here, or it leaks into the next case.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::path(VT_TEST_OUTPUT_DIR) / "migrate" / info->name();
    // The folder is named after the test, so a later case or run finds the former one's files in
    // it. The copy below is not allowed to overwrite and would throw on them.
    fs::remove_all(root_);
    fs::create_directories(root_);
    testdata::copy_former_install(root_);
    sim_ = std::make_unique<SimDesktop>(root_ / "sim");
    launcher_ = RecordingLauncher();
    waits_ = 0;
    short_forms_.clear();
    protected_.clear();
    context_ = MigrateContext{appdata(), programs(), appdata() / "Desktop", programs() / "Vistane",
                              std::string(kRoot)};
  }

  fs::path appdata() const { return root_ / "appdata"; }
  fs::path programs() const { return root_ / "programs"; }
  fs::path old_program() const { return programs() / "VistaneClassic"; }

  // Empty when the value is not there, which is what the EXPECT_FALSE checks rely on. A value that
  // exists with empty text still counts as present.
  std::optional<std::string> reg(std::string_view key, std::string_view name) {
    return registry_get_value(*sim_, key, name);
  }
  void delete_key(std::string_view key) { registry_delete_tree(*sim_, key); }
  void set_reg(std::string_view key, std::string_view name, std::string_view text) {
    // ASSERT leaves only this helper, not the calling test: a failed write is reported and the
    // test goes on.
    ASSERT_TRUE(registry_set_string(*sim_, key, name, text));
  }

  // Runs the migration on the fixture's present state. The system is built anew for each call, so
  // short forms, protected folders and a refusing launcher set beforehand take effect.
  std::vector<std::string> run(bool dry_run) {
    MigrateSystem system{*sim_,
                         launcher_,
                         clock_,
                         [this] { ++waits_; },
                         [this](std::string_view p) {
                           auto it = short_forms_.find(std::string(p));
                           // A path without an entry is its own short form. The lookup needs the
                           // exact spelling, so entries must be written just as the migration
                           // builds the path.
                           return it == short_forms_.end() ? std::string(p) : it->second;
                         },
                         (programs() / "Vistane" / "Vistane.scr").string(),
                         protected_};
    return migrate_old_install(context_, system, dry_run);
  }

  // The lines with the test's folders in place of "{A}" (appdata) and "{P}" (programs).
  std::vector<std::string> lines(std::vector<std::string> in) const {
    // Expected lines are written with marks because the real folders differ per test and machine.
    // They must pass through here before being compared with a report.
    for (auto& l : in) l = testdata::with_folders(l, appdata(), programs());
    return in;
  }
  std::vector<std::string> expected(const std::string& name) const {
    return testdata::expected_report(name, appdata(), programs());
  }

  fs::path root_;
  std::unique_ptr<SimDesktop> sim_;
  MigrateContext context_;
  RecordingLauncher launcher_;
  // Fixed so that the log's time stamp is known: these numbers give "2026-03-04 05:06:07".
  FixedClock clock_ = FixedClock::at_local(2026, 3, 4, 5, 6, 7);
  int waits_ = 0;
  std::map<std::string, std::string> short_forms_;
  // Further folders that the migration must not empty, even when the registry names one as the
  // install location.
  std::vector<fs::path> protected_;
};

TEST_F(Migrate, WholeFormerInstallMovesOverAndLeavesTheBackup) {
  // Taken before the run, to prove afterwards that the old data folder was only read.
  const auto old_data = tree_of(appdata() / "VistaneClassic");
  const auto report = run(false);
  // Compares the whole report, so an added, missing or reordered line fails here, unlike the
  // looser check in the edge cases.
  EXPECT_EQ(report, expected("report-real.txt"));
  EXPECT_EQ(launcher_.started,
            std::vector<std::string>{(old_program() / "vistaneclassic.exe").string() + " --quit"});
  EXPECT_EQ(waits_, 1);

  // The copy is whole, its settings start afresh, the old folder is untouched.
  EXPECT_EQ(tree_of(appdata() / "VistaneClassic"), old_data);
  auto copied = tree_of(appdata() / "Vistane");
  // Erase returns how many entries went, so these two lines also prove that both files exist. What
  // is left must equal the old data without its settings, which are compared on their own.
  EXPECT_EQ(copied.erase("migrate.log"), 1u);
  EXPECT_EQ(copied.erase("settings.json"), 1u);
  auto old_rest = old_data;
  old_rest.erase("settings.json");
  EXPECT_EQ(copied, old_rest);
  // Compared byte for byte: key order, the indent of two blanks and the missing final line break
  // all count.
  EXPECT_EQ(read_file(appdata() / "Vistane" / "settings.json"),
            "{\n  \"first_run_done\": false,\n  \"launch_at_login\": true,\n  \"template\": "
            "\"b\"\n}");
  // Neither the folder's working name nor the settings' temporary file may outlive a successful
  // run.
  EXPECT_FALSE(fs::exists(appdata() / "Vistane.migrating"));
  EXPECT_FALSE(fs::exists(appdata() / "Vistane" / "settings.json.tmp"));

  EXPECT_FALSE(fs::exists(old_program()));
  EXPECT_FALSE(fs::exists(appdata() / "Microsoft/Windows/Start Menu/Programs/VistaneClassic"));
  EXPECT_FALSE(fs::exists(appdata() / "Desktop" / "Next wallpaper.lnk"));

  // Only the old entries inside the test's root go; the rest of the hive stays.
  EXPECT_FALSE(reg(kUninstall, "DisplayName"));
  EXPECT_FALSE(reg("Test\\Migrate\\Software\\VistaneClassic", "Installed"));
  EXPECT_FALSE(
      reg("Test\\Migrate\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "VistaneClassic"));
  EXPECT_EQ(reg("Test\\Migrate\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Other"),
            "other.exe");
  EXPECT_FALSE(
      reg("Test\\Migrate\\Software\\Classes\\DesktopBackground\\Shell\\"
          "VistaneClassicNext\\command",
          ""));
  EXPECT_EQ(reg("Test\\Migrate\\Control Panel\\Desktop", "SCRNSAVE.EXE"),
            (programs() / "Vistane" / "Vistane.scr").string());
  // The same value name as the one deleted above, but outside kRoot: it must survive.
  EXPECT_EQ(reg("Software\\Microsoft\\Windows\\CurrentVersion\\Run", "VistaneClassic"),
            "outside the test root");

  // The log holds the report under one time stamp; a second run finds nothing and logs nothing.
  std::string expected_log;
  for (const auto& l : report) expected_log += "2026-03-04 05:06:07 " + l + "\n";
  EXPECT_EQ(read_file(appdata() / "Vistane" / "migrate.log"), expected_log);
  // The first run removed the uninstall entry, so the second detects no install. The log being
  // unchanged afterwards shows that such a run does not append its line.
  EXPECT_EQ(run(false), std::vector<std::string>{"no VistaneClassic install found: nothing to do"});
  EXPECT_EQ(read_file(appdata() / "Vistane" / "migrate.log"), expected_log);
}

TEST_F(Migrate, DryRunSaysWhatItWouldDoAndChangesNothing) {
  const auto before = tree_of(root_ / "appdata");
  const auto programs_before = tree_of(programs());
  // Registry changes would not show in the two folder trees, so the simulated desktop's state file
  // is compared as well.
  const auto state_before = read_file(sim_->state_file());
  EXPECT_EQ(run(true), expected("report-dry.txt"));
  EXPECT_TRUE(launcher_.started.empty());
  EXPECT_EQ(tree_of(root_ / "appdata"), before);
  EXPECT_EQ(tree_of(programs()), programs_before);
  EXPECT_EQ(read_file(sim_->state_file()), state_before);
}

// Each case changes the fixture, runs, and expects these lines among the report (in this
// order) and none of the absent ones.
struct EdgeCase {
  std::string name;
  bool dry_run;
  // Runs on a freshly set up fixture, just before the migration.
  std::function<void(Migrate&)> setup;
  std::vector<std::string> present;
  std::vector<std::string> absent;
};

// Looks for the wanted lines as a subsequence, with other lines allowed between them. For a report
// of a, b, c, wanting a, c succeeds: a moves the position to 1, b is skipped and c matches.
// Wanting c, a fails, because after c the position is 3, the end. A line wanted twice must occur
// twice, and an empty list always succeeds.
bool in_order(const std::vector<std::string>& report, const std::vector<std::string>& wanted) {
  std::size_t at = 0;
  for (const auto& w : wanted) {
    while (at < report.size() && report[at] != w) ++at;
    if (at == report.size()) return false;
    ++at;
  }
  return true;
}

TEST_F(Migrate, EdgeCases) {
  const std::string saver_key = "Test\\Migrate\\Control Panel\\Desktop";
  const std::vector<EdgeCase> cases = {
      {"no install, real",
       false,
       [&](Migrate& t) { t.delete_key(kUninstall); },
       {"no VistaneClassic install found: nothing to do"},
       {}},
      {"no install, dry",
       true,
       [&](Migrate& t) { t.delete_key(kUninstall); },
       {"dry run: no VistaneClassic install found: nothing to do"},
       {}},
      {"only the uninstall string",
       false,
       [&](Migrate& t) {
         // Dropping the whole key first takes the install location with it, so the program folder
         // has to come from the default below the programs folder.
         t.delete_key(kUninstall);
         t.set_reg(kUninstall, "UninstallString", "uninstall.exe");
       },
       {"VistaneClassic found in {P}/VistaneClassic", "removed the old uninstall entry"},
       {}},
      {"quoted install location with a trailing blank",
       false,
       [&](Migrate& t) {
         // The program really moves, so the default folder can't satisfy the case. The value has a
         // blank and a quote on both sides, and the report must show the bare path.
         fs::rename(t.old_program(), t.programs() / "Elsewhere");
         t.set_reg(kUninstall, "InstallLocation",
                   " \"" + (t.programs() / "Elsewhere").string() + "\" ");
       },
       {"VistaneClassic found in {P}/Elsewhere", "removed {P}/Elsewhere"},
       {}},
      {"empty install location",
       true,
       [&](Migrate& t) { t.set_reg(kUninstall, "InstallLocation", " \"\" "); },
       {"dry run: VistaneClassic found in {P}/VistaneClassic"},
       {}},
      {"new data folder already there",
       false,
       [&](Migrate& t) { write_file(t.appdata() / "Vistane" / "settings.json", "{}"); },
       {"kept {A}/Vistane as it is: not copied over (E-09)"},
       {"copied {A}/VistaneClassic to {A}/Vistane", "settings set to start like a first start"}},
      {"settings that are not an object",
       false,
       [&](Migrate& t) { write_file(t.appdata() / "VistaneClassic" / "settings.json", "[1]"); },
       {"copied {A}/VistaneClassic to {A}/Vistane"},
       {"settings set to start like a first start"}},
      {"no old data folder, the backup line still last",
       false,
       [&](Migrate& t) { fs::remove_all(t.appdata() / "VistaneClassic"); },
       {"no old data folder at {A}/VistaneClassic", "kept {A}/VistaneClassic as a backup"},
       {}},
      {"the saver by its short path",
       false,
       [&](Migrate& t) {
         // The registry holds the short form in lower case while the lookup gives it in upper
         // case, so a match needs both the short form and a comparison that ignores case.
         t.short_forms_[(t.old_program() / "VistaneClassic.scr").string()] =
             "/PROGRA~1/VISTAN~1.SCR";
         t.set_reg(saver_key, "SCRNSAVE.EXE", "/progra~1/vistan~1.scr");
       },
       {"screen saver now {P}/Vistane/Vistane.scr"},
       {}},
      {"the saver by its name in another folder and case",
       true,
       [&](Migrate& t) { t.set_reg(saver_key, "SCRNSAVE.EXE", " \"D:/x/VistaneCLASSIC.Scr\""); },
       {"dry run: screen saver now {P}/Vistane/Vistane.scr"},
       {}},
      {"another program's saver",
       false,
       [&](Migrate& t) { t.set_reg(saver_key, "SCRNSAVE.EXE", "C:\\Windows\\Mystify.scr"); },
       {},
       {"screen saver now {P}/Vistane/Vistane.scr"}},
      {"the current program's desktop shortcut",
       false,
       [&](Migrate& t) {
         // The sv suffix is needed: as a plain C string the text would end at the first zero byte,
         // after "L", and the target would be lost.
         write_file(t.appdata() / "Desktop" / "Next wallpaper.lnk",
                    "L\0\0\0C:\\Vistane\\vistane.exe"sv);
       },
       {},
       {"removed the old desktop shortcut"}},
      {"the old program does not start",
       false,
       [&](Migrate& t) { t.launcher_.refuse = true; },
       {"could not start the old app to quit it: No such file or directory"},
       {"asked the old app to quit, waited 3 s"}},
      {"an old file that cannot be removed keeps the uninstall entry",
       false,
       [&](Migrate& t) {
         // A folder with something in it takes the file's place. Removing it as a single file
         // fails whatever rights the test runs with, which a read-only file would not guarantee.
         fs::remove(t.old_program() / "uninstall.exe");
         write_file(t.old_program() / "uninstall.exe" / "in-use", "x");
       },
       {"could not remove uninstall.exe", "kept the old uninstall entry: old files are left"},
       {"removed the old uninstall entry"}},
      {"other files stay with the program folder",
       false,
       [&](Migrate& t) { write_file(t.old_program() / "notes.txt", "mine"); },
       {"removed the old program; {P}/VistaneClassic kept: other files are in it",
        "removed the old uninstall entry"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // googletest calls these once for the whole test. Repeating them here gives each case a new
    // copy of the install, registry and launcher.
    TearDown();
    SetUp();
    c.setup(*this);
    const auto report = run(c.dry_run);
    EXPECT_TRUE(in_order(report, lines(c.present))) << ::testing::PrintToString(report);
    for (const auto& a : lines(c.absent)) {
      EXPECT_EQ(std::count(report.begin(), report.end(), a), 0) << a;
    }
    if (c.dry_run) {
      // The prefix is required on each line, so no step of a dry run can report as if it had been
      // done.
      for (const auto& l : report) EXPECT_TRUE(l.starts_with("dry run: ")) << l;
      EXPECT_FALSE(fs::exists(appdata() / "Vistane" / "migrate.log"));
    }
  }
}

TEST_F(Migrate, SettingsThatDoNotParseAreCopiedAsTheyAre) {
  // Cut off in the middle, so parsing fails. This differs from the "[1]" case, which parses but is
  // not an object. The copied file must keep the broken text exactly.
  write_file(appdata() / "VistaneClassic" / "settings.json", "{\"template\": ");
  const auto report = run(false);
  const auto line = std::find_if(report.begin(), report.end(), [](const std::string& l) {
    return l.starts_with("settings left as they are: ");
  });
  EXPECT_NE(line, report.end()) << ::testing::PrintToString(report);
  EXPECT_EQ(read_file(appdata() / "Vistane" / "settings.json"), "{\"template\": ");
}

TEST_F(Migrate, FailedCopyLeavesNoHalfCopiedFolder) {
  // The link's target does not exist, so copying this entry fails and the copy ends with an error.
  fs::create_symlink(root_ / "nowhere", appdata() / "VistaneClassic" / "dangling");
  const auto report = run(false);
  EXPECT_TRUE(std::any_of(report.begin(), report.end(), [](const std::string& l) {
    return l.starts_with("could not copy the data folder: ");
  })) << ::testing::PrintToString(report);
  // symlink_status looks at the name itself without following it, so even a dangling link left
  // there would be noticed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(appdata() / "Vistane.migrating")));
  // The log's folder is made only for the log.
  EXPECT_EQ(tree_of(appdata() / "Vistane"),
            (std::map<std::string, std::string>{
                {"migrate.log", read_file(appdata() / "Vistane" / "migrate.log")}}));
}

// The registry names the folder to delete; a location that is, or holds, a folder the user
// or this program lives in is never emptied, nor is the program there started.
TEST_F(Migrate, InstallLocationThatIsNotTheOldProgramLosesNoFile) {
  struct Case {
    std::string name;
    // Prepares the folder's files and returns the path that is then written as the install
    // location.
    std::function<fs::path(Migrate&)> location;
  };
  const std::vector<Case> cases = {
      {"the current program's folder",
       [](Migrate& t) {
         write_file(t.programs() / "Vistane" / "vistane", "current program");
         write_file(t.programs() / "Vistane" / "resources" / "fonts" / "Inter.ttf", "font");
         // The old program's file name is put here on purpose: finding that name must not be
         // enough to treat the folder as the old program's.
         write_file(t.programs() / "Vistane" / "vistaneclassic.exe", "old name, same folder");
         return t.programs() / "Vistane";
       }},
      {"the home folder",
       [](Migrate& t) {
         write_file(t.root_ / "home" / "vistaneclassic.exe", "a file named like the old one");
         // Only this entry marks the folder as one to keep, since the file in it has the old
         // program's name.
         t.protected_.push_back(t.root_ / "home");
         return t.root_ / "home";
       }},
      {"a folder above the data folder", [](Migrate& t) { return t.root_; }},
      {"a folder without any old program file",
       [](Migrate& t) {
         // Shares a folder name, "resources", with an installed program, but holds no old program
         // file.
         write_file(t.root_ / "photos" / "resources" / "sea.jpg", "picture");
         write_file(t.root_ / "photos" / "trip.jpg", "picture");
         return t.root_ / "photos";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const fs::path location = c.location(*this);
    // Written after the case's own preparation and before the snapshot, so that for the root
    // folder the snapshot already includes this change.
    set_reg(kUninstall, "InstallLocation", location.string());
    const auto before = tree_of(location);
    const auto report = run(false);
    auto after = tree_of(location);
    for (const auto& [path, content] : before) {
      // The migration's own results may be added inside, but nothing there goes.
      EXPECT_TRUE(after.contains(path) || path.starts_with("appdata/") || path.starts_with("sim/"))
          << path;
      // The two prefixes matter for the case whose location is the test's root: the data folder
      // and the simulated desktop lie inside it and the run may change them. Everything else
      // there, including the old program's files, must keep its contents.
      if (after.contains(path) && !path.starts_with("appdata/") && !path.starts_with("sim/")) {
        EXPECT_EQ(after[path], content) << path;
      }
    }
    EXPECT_TRUE(launcher_.started.empty());
    // The last line is the one about the backup, so the line on the uninstall entry is the one
    // before it.
    EXPECT_EQ(report.end()[-2], "kept the old uninstall entry: old files are left");
    EXPECT_TRUE(reg(kUninstall, "DisplayName"));
  }
}

TEST(SamePath, NormalisesQuotesSlashesAndCase) {
  struct Case {
    std::string a, b;
    bool same;
  };
  // Quotes and outer blanks, the kind of slash and letter case make no difference, but a trailing
  // backslash does. The last row shows lower-casing, not case folding: STRASSE becomes strasse,
  // which is not straße.
  const std::vector<Case> cases = {
      {"C:/Program Files/X.scr", "c:\\program files\\x.SCR", true},
      {" \"C:\\A\\B\" ", "c:\\a\\b", true},
      {"C:\\ÄRGER\\İ", "c:\\ärger\\i\xCC\x87", true},  // full mapping: İ is i and a dot above
      {"C:\\a\\b", "C:\\a\\b\\", false},
      {"C:\\STRASSE", "c:\\straße", false},
  };
  for (const auto& c : cases) EXPECT_EQ(same_path(c.a, c.b), c.same) << c.a << " | " << c.b;
}

TEST(ShortcutNamesOldProgram, SingleBytesOrUtf16InAnyCase) {
  // Puts a zero byte after each character, which is little-endian UTF-16 for ASCII text only: "C:"
  // becomes 43 00 3A 00.
  const auto wide = [](std::string_view s) {
    std::string out;
    for (char ch : s) out += std::string{ch, '\0'};
    return out;
  };
  EXPECT_TRUE(shortcut_names_old_program("L\0\0\0C:\\P\\VISTANECLASSIC.EXE --next"sv));
  EXPECT_TRUE(shortcut_names_old_program(wide("C:\\P\\VistaneClassic.exe")));
  EXPECT_FALSE(shortcut_names_old_program(wide("C:\\P\\Vistane.exe")));
  // One letter short of the full name, so a partial match must not count.
  EXPECT_FALSE(shortcut_names_old_program("vistaneclassic.ex"));
}

TEST(CopyDirRecursive, CopiesTheTreeWithFileLinksAsFiles) {
  const fs::path root = fs::path(VT_TEST_OUTPUT_DIR) / "migrate" / "copy";
  // This test has no fixture to clear its folder, and links left by an earlier run would make
  // creating them again throw.
  fs::remove_all(root);
  write_file(root / "from" / "a.txt", "a");
  write_file(root / "from" / "deep" / "deeper" / "b.txt", "b");
  write_file(root / "outside.txt", "linked");
  fs::create_symlink(root / "outside.txt", root / "from" / "link.txt");
  // Neither "to" nor "nested" exists yet, so the copy has to create the parents of its target as
  // well.
  ASSERT_TRUE(copy_dir_recursive(root / "from", root / "to" / "nested"));
  EXPECT_EQ(tree_of(root / "to" / "nested"),
            (std::map<std::string, std::string>{{"a.txt", "a"},
                                                {"deep/", ""},
                                                {"deep/deeper/", ""},
                                                {"deep/deeper/b.txt", "b"},
                                                {"link.txt", "linked"}}));
  // A link would already show as "-> " and its target in the map above; this states the rule
  // directly.
  EXPECT_FALSE(fs::is_symlink(root / "to" / "nested" / "link.txt"));

  // A link to a folder is not followed: copying it as a file fails and ends the copy.
  fs::create_directories(root / "dir");
  // Added only after the successful copy, as it makes any later copy of this folder fail.
  fs::create_symlink(root / "dir", root / "from" / "dirlink");
  EXPECT_FALSE(copy_dir_recursive(root / "from", root / "again"));
  EXPECT_FALSE(copy_dir_recursive(root / "missing", root / "none"));
}

}  // namespace
}  // namespace vt
