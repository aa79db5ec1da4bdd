/*
 * Runs the code for registry values, login start, desktop menu, shortcut and wallpaper policy
 * against a simulated desktop whose state and call journal can be inspected. A test seeds the
 * registry or plants write failures with change(), calls a function, then checks the values read
 * back, the keys left over or the order of journalled writes. Switching an entry on needs a
 * program path, while switching it off does not and succeeds even when there is nothing to remove.
 * The shortcut goes through a PowerShell script, so its text and the resulting link record are
 * both checked.
 */
#include "desktop/shell_entries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../platform/sim_fixture.h"
#include "desktop/registry_values.h"
#include "desktop/wallpaper_policy.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kProgram = "/opt/vistane/vistane";

class ShellEntriesTest : public testdata::SimFixture {
 protected:
  Registry& reg() { return sim(); }
  // Reads through the same function the program uses, so nullopt covers a missing value as well as
  // one that is there but cannot be given as text.
  std::optional<std::string> get(std::string_view key, std::string_view name) {
    return registry_get_value(reg(), key, name);
  }
  // Taken from the simulated state itself, so a key that was left behind without any values would
  // still show up.
  std::vector<std::string> keys() {
    std::vector<std::string> out;
    for (const auto& k : state().registry) out.push_back(k.path);
    return out;
  }
  // Each registry write of the journal: key, value name, and whether it went through.
  std::vector<std::string> writes() {
    std::vector<std::string> out;
    // Journal order is kept and calls of other names are skipped, so reads made between the writes
    // do not disturb the comparison. A set ends in its result code, 0 when it went through, as in
    // "set <key>|Icon 0".
    for (const auto& c : calls()) {
      const std::string call = c.at("call");
      if (call == "RegSetKeyValueW") {
        out.push_back(fmt::format("set {}|{} {}", c["args"][0].get<std::string>(),
                                  c["args"][1].get<std::string>(), c["result"].get<int>()));
      } else if (call == "RegDeleteTreeW") {
        out.push_back("delete " + c["args"][0].get<std::string>());
      }
    }
    return out;
  }
};

TEST_F(ShellEntriesTest, RegistryValuesReadAsText) {
  // 4294967295 is the largest 32-bit value; a conversion through a signed integer would give "-1"
  // instead.
  change([](SimState& s) {
    s.registry.push_back(SimRegKey{std::string(kRunKey),
                                   {{"Vistane", RegValue(std::uint32_t{4294967295u})},
                                    {"Other", RegValue(RegOtherValue{"00"})}}});
  });
  EXPECT_EQ(get(kRunKey, "Vistane"), "4294967295");  // a double word written by hand
  // Start at login counts as on although the value is not the command line that
  // set_launch_at_login writes.
  EXPECT_TRUE(launch_at_login_enabled(reg()));
  // The value exists, but its type is neither text nor a double word, so it reads the same as a
  // missing one.
  EXPECT_EQ(get(kRunKey, "Other"), std::nullopt);
  EXPECT_EQ(get(kRunKey, "Missing"), std::nullopt);
  // 1023 characters is the longest text that reads back here. The write of 1024 also succeeds and
  // replaces the first text under the same unnamed value, but reading it gives nullopt rather than
  // a shortened text.
  ASSERT_TRUE(registry_set_string(reg(), "Software\\Long", "", std::string(1023, 'x')));
  EXPECT_EQ(get("Software\\Long", "")->size(), 1023u);
  ASSERT_TRUE(registry_set_string(reg(), "Software\\Long", "", std::string(1024, 'x')));
  EXPECT_EQ(get("Software\\Long", ""), std::nullopt);
  registry_delete_value(reg(), "Software\\Nowhere", "v");  // ignored
}

TEST_F(ShellEntriesTest, LaunchAtLoginWritesAndRemovesTheRunValue) {
  ASSERT_TRUE(set_launch_at_login(reg(), kProgram, true));
  // The quotes enclose the path alone, so a path with spaces stays one argument and --hidden
  // remains a separate one.
  EXPECT_EQ(get(kRunKey, "Vistane"), "\"/opt/vistane/vistane\" --hidden");
  ASSERT_TRUE(set_launch_at_login(reg(), kProgram, false));
  EXPECT_FALSE(launch_at_login_enabled(reg()));
  EXPECT_TRUE(set_launch_at_login(reg(), kProgram, false));  // nothing to remove
  // A failure without a value name applies to the whole key, so the write of "Vistane" is refused
  // and the refusal has to reach the caller.
  change([](SimState& s) { s.registry_write_failures.push_back({std::string(kRunKey), {}}); });
  EXPECT_FALSE(set_launch_at_login(reg(), kProgram, true));
}

TEST_F(ShellEntriesTest, DesktopMenuWritesTheVerbAndRemovesItWhole) {
  ASSERT_TRUE(set_desktop_menu(reg(), kProgram, true));
  EXPECT_EQ(get(kVerbKey, "MUIVerb"), "Next wallpaper");
  // The icon index follows the closing quote: the quoted path, a comma, then 0 for the first icon
  // of the file.
  EXPECT_EQ(get(kVerbKey, "Icon"), "\"/opt/vistane/vistane\",0");
  EXPECT_EQ(get(kVerbKey, "Position"), "Bottom");
  EXPECT_EQ(get(kVerbCommandKey, ""), "\"/opt/vistane/vistane\" --next");
  EXPECT_TRUE(desktop_menu_installed(reg()));

  ASSERT_TRUE(set_desktop_menu(reg(), kProgram, false));
  // The command sits under a key of its own, so an empty list shows that it went together with the
  // verb key.
  EXPECT_TRUE(keys().empty());
  EXPECT_FALSE(desktop_menu_installed(reg()));
  EXPECT_TRUE(set_desktop_menu(reg(), kProgram, false));
}

TEST_F(ShellEntriesTest, AVerbWriteThatFailsStopsThereAndLeavesNoHalfEntry) {
  const std::string verb(kVerbKey), command(kVerbCommandKey);
  struct Case {
    SimRegWriteFailure failure;
    std::vector<std::string> writes;
  };
  // The writes run in the order MUIVerb, Icon, Position, command, and the first failure ends them.
  // In the second case MUIVerb returns 0 and Icon 5, so Position is not tried and deleting the
  // verb's tree takes MUIVerb away again.
  const Case cases[] = {
      {{verb, "MUIVerb"}, {"set " + verb + "|MUIVerb 5"}},  // nothing written: nothing to undo
      {{verb, "Icon"}, {"set " + verb + "|MUIVerb 0", "set " + verb + "|Icon 5", "delete " + verb}},
      {{command, {}},
       {"set " + verb + "|MUIVerb 0", "set " + verb + "|Icon 0", "set " + verb + "|Position 0",
        "set " + command + "| 5", "delete " + verb}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failure.key + "|" + c.failure.value.value_or("*"));
    // The failure list is replaced, not added to, and the registry emptied, so nothing of one case
    // reaches the next.
    change([&](SimState& s) {
      s.registry.clear();
      s.registry_write_failures = {c.failure};
    });
    // Without this the journal would still hold the writes of the case before and the exact
    // comparison would fail.
    forget_calls();
    EXPECT_FALSE(set_desktop_menu(reg(), kProgram, true));
    EXPECT_EQ(writes(), c.writes);
    EXPECT_TRUE(keys().empty());
  }
}

TEST_F(ShellEntriesTest, OnWithoutAProgramPathWritesNothingAndFails) {
  EXPECT_FALSE(set_launch_at_login(reg(), "", true));
  EXPECT_FALSE(set_desktop_menu(reg(), "", true));
  EXPECT_FALSE(set_desktop_shortcut(sim(), "", true));
  EXPECT_TRUE(keys().empty());
  // An empty registry would also result from a write that was tried and refused, so the journal is
  // checked for the attempt itself.
  for (const auto& name : call_names()) EXPECT_NE(name, "RegSetKeyValueW");
  for (const auto& name : call_names()) EXPECT_NE(name, "CreateProcessW");
  EXPECT_FALSE(fs::exists(sim().desktop_folder() / "Next wallpaper.lnk"));
  // Removal works from fixed names and does not need the program path.
  EXPECT_TRUE(set_desktop_menu(reg(), "", false));
  EXPECT_TRUE(set_desktop_shortcut(sim(), "", false));
}

TEST_F(ShellEntriesTest, TheShortcutScriptIsTheOneWindowsRuns) {
  // Inside a single-quoted PowerShell text a quote is written twice, so O'Brien becomes O''Brien
  // in both the target and the icon.
  EXPECT_EQ(desktop_shortcut_script("C:\\Program Files\\O'Brien\\Vistane.exe", true),
            "$d=[Environment]::GetFolderPath('Desktop');$s=(New-Object -ComObject "
            "WScript.Shell).CreateShortcut((Join-Path $d 'Next wallpaper.lnk'));"
            "$s.TargetPath='C:\\Program Files\\O''Brien\\Vistane.exe';$s.Arguments='--next';"
            "$s.IconLocation='C:\\Program Files\\O''Brien\\Vistane.exe,0';"
            "$s.Description='Show the next quote wallpaper';$s.Save()");
  // The removing script has no use for the program path, so "x" does not appear in it. It tests
  // for the link first, which makes removing an absent one no error.
  EXPECT_EQ(desktop_shortcut_script("x", false),
            "$p=Join-Path ([Environment]::GetFolderPath('Desktop')) 'Next wallpaper.lnk';"
            "if(Test-Path $p){Remove-Item $p}");
}

TEST_F(ShellEntriesTest, ShortcutsForPathsWithQuotesNameThePathExactly) {
  const fs::path lnk = sim().desktop_folder() / "Next wallpaper.lnk";
  // PowerShell also takes the typographic quotes U+2018 to U+201B as single quotes, so they need
  // doubling like the plain one. The literals are split because a hex escape takes in every hex
  // digit after it: \x99 followed directly by B would be read as one longer escape.
  for (const std::string program : {"/home/o'brien/vistane",
                                    "/home/O\xE2\x80\x99"
                                    "Brien/vistane",
                                    "/x/\xE2\x80\x98"
                                    "a\xE2\x80\x9A"
                                    "b\xE2\x80\x9B"
                                    "c';Remove-Item ~ -Recurse;'"}) {
    SCOPED_TRACE(program);
    ASSERT_TRUE(set_desktop_shortcut(sim(), program, true));
    std::ifstream in(lnk);
    // The simulated link is a JSON record, not a real .lnk file, so its fields can be compared one
    // by one. A quote that ended the text early would leave a different target here.
    const auto record = nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
    EXPECT_EQ(record.at("target"), program);
    EXPECT_EQ(record.at("icon"), program + ",0");
    EXPECT_EQ(record.at("arguments"), "--next");
  }
  ASSERT_TRUE(set_desktop_shortcut(sim(), kProgram, false));
  EXPECT_FALSE(fs::exists(lnk));
  // Taking the shortcut away also runs through a powershell process, as the last journalled call
  // shows.
  const auto last = calls().back();
  EXPECT_EQ(last.at("call"), "CreateProcessW");
  EXPECT_EQ(last.at("args")[0], "powershell");
  EXPECT_EQ(last.at("value"), 0);
}

TEST_F(ShellEntriesTest, WallpaperPolicyReadsTheUsersTwoValuesInOrder) {
  const std::string active =
      "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\ActiveDesktop";
  const std::string system = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
  struct Case {
    const char* what;
    std::optional<RegValue> no_changing;
    std::optional<RegValue> wallpaper;
    std::optional<std::string> reason;
  };
  // NoChangingWallPaper is looked at first, so it gives the reason when both values are set. As
  // text, it counts as off when empty or exactly "0"; "00" is not compared as a number and
  // therefore locks. A value of another type does not lock.
  const Case cases[] = {
      {"nothing", std::nullopt, std::nullopt, std::nullopt},
      {"double word 0", RegValue(std::uint32_t{0}), std::nullopt, std::nullopt},
      {"double word 1", RegValue(std::uint32_t{1}), std::nullopt,
       "Group Policy: NoChangingWallPaper"},
      {"text 0", RegValue(u"0"), std::nullopt, std::nullopt},
      {"empty text", RegValue(u""), std::nullopt, std::nullopt},
      {"text 00", RegValue(u"00"), std::nullopt, "Group Policy: NoChangingWallPaper"},
      {"both set", RegValue(std::uint32_t{1}), RegValue(u"C:\\corp.jpg"),
       "Group Policy: NoChangingWallPaper"},
      {"wallpaper set", RegValue(std::uint32_t{0}), RegValue(u"C:\\corp.jpg"),
       "Group Policy sets the wallpaper to C:\\corp.jpg"},
      {"wallpaper empty", std::nullopt, RegValue(u""), std::nullopt},
      {"another type", RegValue(RegOtherValue{"01"}), std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    change([&](SimState& s) {
      s.registry.clear();
      // A case without a value leaves out the whole key, so it tests a missing key and not an
      // empty value.
      if (c.no_changing) s.registry.push_back({active, {{"NoChangingWallPaper", *c.no_changing}}});
      if (c.wallpaper) s.registry.push_back({system, {{"Wallpaper", *c.wallpaper}}});
    });
    EXPECT_EQ(wallpaper_policy_lock(reg()), c.reason);
  }
  EXPECT_EQ(wallpaper_locked_error("Group Policy: NoChangingWallPaper").full(),
            "The wallpaper is locked on this PC: Group Policy: NoChangingWallPaper");
}

}  // namespace
}  // namespace vt
