#include "platform/powershell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

namespace vt {
namespace {

namespace fs = std::filesystem;

// U+2018, U+2019, U+201A, U+201B in UTF-8.
#define LQ "\xE2\x80\x98"
// These stay separate literals because a hex escape takes every hex digit after it: written in one
// piece with "Brien", \x99B would be read as a single escape.
#define RQ "\xE2\x80\x99"
#define LOW "\xE2\x80\x9A"
#define REV "\xE2\x80\x9B"

TEST(PowerShellTest, LiteralsEndAtAnySingleQuoteAndAPairStandsForOne) {
  struct Case {
    std::string text;
    std::optional<std::string> body;
    std::size_t end;  // where reading stopped
  };
  // Ends are counted in bytes, and a typographic quote takes three. In the third case the opening
  // quote, the O and the typographic quote give 1 + 1 + 3 = 5. A pair leaves one quote of its own
  // kind in the body.
  const Case cases[] = {
      {"'plain'x", "plain", 7},
      {"'it''s'", "it's", 7},
      {"'O" RQ "Brien'", "O", 5},  // a lone typographic quote ends it
      {"'O" RQ RQ "Brien'", "O" RQ "Brien", 14},
      {LQ "a" RQ, "a", 7},  // opened and closed by other quotes
      {"'a" LOW LOW "b" REV REV "c'", "a" LOW "b" REV "c", 17},
      {"'never ends", std::nullopt, 0},
      {"no quote", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Goes in as the start and comes out just past the closing quote; without a complete literal
    // it stays where it was.
    std::size_t pos = 0;
    EXPECT_EQ(read_powershell_literal(c.text, pos), c.body);
    EXPECT_EQ(pos, c.end);
  }
}

TEST(PowerShellTest, QuotingSurvivesReadingForEveryQuoteCharacter) {
  // The third path ends in three plain quotes, which need six inside the literal before the one
  // that closes it.
  for (const std::string path : {"/home/o'brien/vistane", "/home/O" RQ "Brien/v",
                                 "/x/" LQ "a" LOW "b" REV "c'''", "/plain/path"}) {
    const std::string literal = "'" + powershell_quote_body(path) + "'";
    std::size_t pos = 0;
    EXPECT_EQ(read_powershell_literal(literal, pos), path);
    EXPECT_EQ(pos, literal.size());
  }
}

// Puts the body in as it is, once as the target and once with ",0" as the icon, so callers must
// double its quotes themselves.
std::string create_script(const std::string& body) {
  return std::string(kShortcutScriptHead) + "'" + body + "'" + std::string(kShortcutScriptMiddle) +
         "'" + body + ",0'" + std::string(kShortcutScriptTail);
}

TEST(PowerShellTest, OnlyTheTwoShortcutScriptsAreRecognised) {
  const auto ok = parse_shortcut_script(create_script("/opt/it''s/vistane"));
  ASSERT_TRUE(ok);
  EXPECT_TRUE(ok->create);
  EXPECT_EQ(ok->target, "/opt/it's/vistane");
  EXPECT_EQ(ok->icon, "/opt/it's/vistane,0");
  // Not part of the body passed in: the arguments and the description belong to the fixed script.
  EXPECT_EQ(ok->arguments, "--next");
  EXPECT_EQ(ok->description, "Show the next quote wallpaper");

  const auto remove = parse_shortcut_script(kRemoveShortcutScript);
  ASSERT_TRUE(remove);
  EXPECT_FALSE(remove->create);

  // A quote left single ends the literal, and what follows is not the script any more.
  EXPECT_FALSE(parse_shortcut_script(create_script("/opt/it's/vistane")));
  // A lone typographic quote ends the literal just as a plain one does.
  EXPECT_FALSE(parse_shortcut_script(create_script("/opt/O" RQ "Brien/vistane")));
  EXPECT_FALSE(parse_shortcut_script(create_script("/x';Remove-Item C:\\ -Recurse;'")));
  EXPECT_FALSE(parse_shortcut_script(create_script("/x") + ";Get-Process"));
  EXPECT_FALSE(parse_shortcut_script("Get-Process"));
}

TEST(PowerShellTest, StandInWritesAndRemovesTheShortcutRecord) {
  const fs::path desktop = fs::path(VT_TEST_OUTPUT_DIR) / "powershell" / "Desktop";
  fs::remove_all(desktop.parent_path());
  const auto run = [&](const std::string& script) {
    return run_powershell_standin({"-NoProfile", "-NonInteractive", "-Command", script}, desktop);
  };
  ASSERT_EQ(run(create_script("/opt/v")), 0);
  std::ifstream in(desktop / "Next wallpaper.lnk");
  std::ostringstream text;
  text << in.rdbuf();
  // Comparing parsed values leaves key order and spacing free.
  EXPECT_EQ(nlohmann::json::parse(text.str()),
            nlohmann::json::parse(R"({"target": "/opt/v", "arguments": "--next",
              "icon": "/opt/v,0", "description": "Show the next quote wallpaper"})"));

  EXPECT_EQ(run(std::string(kRemoveShortcutScript)), 0);
  EXPECT_FALSE(fs::exists(desktop / "Next wallpaper.lnk"));
  EXPECT_EQ(run(std::string(kRemoveShortcutScript)), 0);  // nothing to remove
  EXPECT_EQ(run("Write-Output hi"), 1);
  // The same script is refused when the two switches before -Command are absent.
  EXPECT_EQ(run_powershell_standin({"-Command", create_script("/opt/v")}, desktop), 1);
}

}  // namespace
}  // namespace vt
