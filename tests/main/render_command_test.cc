// The built program's "--render" command, run as a child process in a folder of its own with a
// data folder of its own (so the settings are the defaults).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../model/file_bytes.h"
#include "child_run.h"

namespace {

namespace fs = std::filesystem;
using vt::testing::ChildRun;
using vt::testing::read_file;

class RenderCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(VT_TEST_OUTPUT_DIR) / "main" / info->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }

  // Runs the program with these arguments in the test's folder.
  ChildRun run(const std::vector<std::string>& args) const {
    return vt::testing::run_vistane(dir_, args);
  }

  std::pair<std::uint32_t, std::uint32_t> png_size(const std::string& name) const {
    return vt::testdata::png_size(dir_ / name);
  }

  std::string picture(const std::string& name) const { return read_file(dir_ / name); }

  fs::path dir_;
};

// The summary without its time: "rendered 800x600 A in 12 ms -> a.png" gives
// "rendered 800x600 A -> a.png".
std::string summary(const std::string& out) {
  const auto in = out.find(" in ");
  const auto ms = out.find(" ms -> ");
  if (in == std::string::npos || ms == std::string::npos) return out;
  return out.substr(0, in) + out.substr(ms + 3);
}

// Hostile files around the render: a settings file that never ends, a store beyond any real
// size, and a link planted at the picture's temporary path. The render still succeeds, reads
// neither data file, and writes only its own picture.
TEST_F(RenderCommand, HostileDataFilesAndPlantedTemporaryLink) {
  fs::create_directories(dir_ / "data");
  fs::create_symlink("/dev/zero", dir_ / "data" / "settings.json");
  { std::ofstream(dir_ / "data" / "store.json") << "{}"; }
  fs::resize_file(dir_ / "data" / "store.json", std::uintmax_t{3} << 30);  // sparse
  { std::ofstream(dir_ / "other.txt") << "someone else's file"; }
  fs::create_symlink(dir_ / "other.txt", dir_ / "out.png.tmp");

  const ChildRun r = run({"--render", "out.png", "--size", "64x64", "--mode", "photo"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(summary(r.out), "rendered 64x64 A -> out.png\n");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_ / "out.png")));
  EXPECT_EQ(png_size("out.png"), (std::pair<std::uint32_t, std::uint32_t>{64, 64}));
  EXPECT_EQ(read_file(dir_ / "other.txt"), "someone else's file");
  // Both data files stay where they were, and the log says why they were not used.
  EXPECT_TRUE(fs::is_symlink(dir_ / "data" / "settings.json"));
  EXPECT_EQ(fs::file_size(dir_ / "data" / "store.json"), std::uintmax_t{3} << 30);
  const std::string log = read_file(dir_ / "data" / "local" / "app.log");
  EXPECT_NE(log.find("settings.json cannot be read (not a regular file)"), std::string::npos)
      << log;
  EXPECT_NE(log.find("store.json cannot be read (larger than 67108864 bytes)"), std::string::npos);
  fs::remove_all(dir_);
}

TEST_F(RenderCommand, SizeParsing) {
  struct Case {
    const char* size;
    const char* printed;
    std::pair<std::uint32_t, std::uint32_t> png;
  };
  const Case cases[] = {
      {"+320x200", "320x200", {320, 200}},
      {"800x", "1920x1080", {1920, 1080}},
      {"0800xabc", "1920x1080", {1920, 1080}},
      {"800x600x2", "1920x1080", {1920, 1080}},
      {"-800x600", "1920x1080", {1920, 1080}},
      // The smallest picture the renderer makes, while the summary keeps the request.
      {"0x0", "0x0", {16, 16}},
  };
  for (const Case& c : cases) {
    const ChildRun r = run({"--render", "p.png", "--size", c.size, "--mode", "photo"});
    EXPECT_EQ(r.code, 0) << c.size << r.err;
    EXPECT_EQ(summary(r.out), std::string("rendered ") + c.printed + " A -> p.png\n") << c.size;
    EXPECT_EQ(png_size("p.png"), c.png) << c.size;
    EXPECT_EQ(r.err, "");
  }
  // "--size" as the last argument is absent.
  const ChildRun last = run({"--render", "q.png", "--mode", "photo", "--size"});
  EXPECT_EQ(summary(last.out), "rendered 1920x1080 A -> q.png\n");
}

TEST_F(RenderCommand, OptionWordsAsFileNames) {
  // The file name is "--size", which is also read as the option with the value 800x600.
  const ChildRun r = run({"--render", "--size", "800x600"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(summary(r.out), "rendered 800x600 A -> --size\n");
  EXPECT_EQ(png_size("--size"), (std::pair<std::uint32_t, std::uint32_t>{800, 600}));
  // "--render" together with "--doctor": only the render runs.
  const ChildRun both =
      run({"--doctor", "--render", "d.png", "--size", "64x64", "--mode", "photo"});
  EXPECT_EQ(both.code, 0) << both.err;
  EXPECT_EQ(summary(both.out), "rendered 64x64 A -> d.png\n");
}

TEST_F(RenderCommand, TemplateNames) {
  const ChildRun poster = run({"--render", "p.png", "--size", "480x270", "--template", "poster"});
  EXPECT_EQ(summary(poster.out), "rendered 480x270 D -> p.png\n");
  const ChildRun term = run({"--render", "t.png", "--size", "480x270", "--template", "Terminal"});
  EXPECT_EQ(summary(term.out), "rendered 480x270 C -> t.png\n");
  // "--template" as the last argument leaves the settings' template.
  const ChildRun last = run({"--render", "l.png", "--size", "480x270", "--template"});
  EXPECT_EQ(summary(last.out), "rendered 480x270 A -> l.png\n");
}

TEST_F(RenderCommand, TextWinsOverQuote) {
  const std::vector<std::string> base = {"--size", "480x270", "--template", "d",
                                         "--look", "ink",     "--today",    "2026-12-20"};
  auto render = [&](const std::string& name, std::vector<std::string> extra) {
    std::vector<std::string> args = {"--render", name};
    args.insert(args.end(), base.begin(), base.end());
    args.insert(args.end(), extra.begin(), extra.end());
    const ChildRun r = run(args);
    EXPECT_EQ(r.code, 0) << name << r.err;
    return picture(name);
  };
  const std::string text = render("text.png", {"--text", "the *power* of words"});
  const std::string both =
      render("both.png", {"--quote", "sicp-people", "--text", "the *power* of words"});
  const std::string quote = render("quote.png", {"--quote", "sicp-people"});
  EXPECT_EQ(text, both);
  EXPECT_NE(text, quote);
  // A text of only asterisks and blanks gives no quote at all, like an unknown quote id.
  const std::string stars = render("stars.png", {"--quote", "sicp-people", "--text", " * ** "});
  const std::string none = render("none.png", {"--quote", "no-such-quote"});
  EXPECT_EQ(stars, none);
  EXPECT_NE(stars, quote);
}

TEST_F(RenderCommand, ResSizeIsClamped) {
  auto render = [&](const std::string& name, std::vector<std::string> extra) {
    std::vector<std::string> args = {"--render", name,         "--size",        "960x540",
                                     "--today",  "2026-12-20", "--resolutions", "list"};
    args.insert(args.end(), extra.begin(), extra.end());
    const ChildRun r = run(args);
    EXPECT_EQ(r.code, 0) << name << r.err;
    return picture(name);
  };
  const std::string five = render("5.png", {"--res-size", "5"});
  const std::string twelve = render("12.png", {"--res-size", "12"});
  const std::string ninety_nine = render("99.png", {"--res-size", "+99"});
  const std::string twenty = render("20.png", {"--res-size", "20"});
  const std::string word = render("x.png", {"--res-size", "big"});
  const std::string absent = render("15.png", {});
  EXPECT_EQ(five, twelve);
  EXPECT_EQ(ninety_nine, twenty);
  EXPECT_EQ(word, absent);
  EXPECT_NE(twelve, twenty);
  EXPECT_NE(twelve, absent);
}

TEST_F(RenderCommand, ErrorsAndExitCodes) {
  struct Case {
    std::vector<std::string> args;
    const char* err;
  };
  const Case cases[] = {
      {{"--render"}, "error: --render needs a file name\n"},
      {{"--render", "a.png", "--template", "zz"}, "error: unknown --template zz (a, b, c or d)\n"},
      {{"--render", "a.png", "--look", "neon"},
       "error: unknown --look neon (ink, stack, frame, box, marker, minimal, minimal-sand, "
       "minimal-white, photo)\n"},
      {{"--render", "a.png", "--layout", "side"},
       "error: unknown --layout side (calendar or full)\n"},
      {{"--render", "a.png", "--resolutions", "grid"},
       "error: unknown --resolutions grid (list, glass or line)\n"},
      {{"--render", "a.png", "--size", "4294967295x1"}, "error: bad size 4294967295x16\n"},
  };
  for (const Case& c : cases) {
    const ChildRun r = run(c.args);
    EXPECT_EQ(r.code, 1) << c.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(fs::exists(dir_ / "a.png"));
  // Each failure is also one line of the log.
  const std::string log = read_file(dir_ / "data" / "local" / "app.log");
  EXPECT_NE(log.find(" cli error: --render needs a file name\n"), std::string::npos);
  EXPECT_NE(log.find(" cli error: unknown --layout side (calendar or full)\n"), std::string::npos);

  // A file that cannot be written.
  std::ofstream(dir_ / "plain.txt") << "x";
  const ChildRun unwritable = run({"--render", "plain.txt/a.png", "--size", "32x32"});
  EXPECT_EQ(unwritable.code, 1);
  EXPECT_TRUE(unwritable.err.starts_with("error: save plain.txt/a.png: ")) << unwritable.err;
}

TEST_F(RenderCommand, FirstCommandWordByItsOrderNotItsPlace) {
  // "--doctor" comes before "--migrate" and "--restore", wherever it stands.
  const ChildRun r = run({"--restore", "--migrate", "--doctor", "--no-apply"});
  EXPECT_TRUE(r.out.starts_with("Vistane 0.3.0 doctor\n")) << r.out << r.err;
  EXPECT_EQ(r.out.find("restored"), std::string::npos);
}

}  // namespace
