// The X11 desktop on a real X server: Xvfb with one 3840x1080 screen cut into two RandR
// monitors. "--apply" and "--restore" run as the built program; this test process reads the
// root pixmap back and is the "other process" that sees the same per-monitor pictures.
#include "platform/x11/x11_desktop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "child_run.h"
#include "desktop/wallpaper_system.h"
#include "platform/sim_desktop.h"
#include "render/image/image_decode.h"
#include "render/image/png_encode.h"
#include "xvfb_server.h"

// Xlib last: its macros (Status, None, Bool) would rename our own words.
// clang-format off
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#undef Status
// clang-format on

namespace {

namespace fs = std::filesystem;
using vt::testing::ChildRun;
using vt::testing::read_file;

// The screen is two monitors of 1920 columns side by side. define_monitors and the tests write
// 1920 and 1080 out as numbers, so a change here has to be made there too.
constexpr int kWidth = 3840;
constexpr int kHeight = 1080;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Reads one pixmap id from a property of the root window. Gives 0 when the property is absent, has
// another type or is empty, so callers treat 0 as "nothing published".
Pixmap root_pixmap(Display* d, const char* property = "_XROOTPMAP_ID") {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, property, False), 0, 1, False,
                     XA_PIXMAP, &type, &format, &items, &after, &data);
  if (data == nullptr) return 0;
  // Xlib hands 32-bit property items back as an array of long, also where long has 64 bits, hence
  // the cast. A property of another type gives data but no items, which the count catches.
  const Pixmap pixmap = items == 1 ? *reinterpret_cast<unsigned long*>(data) : 0;
  XFree(data);
  return pixmap;
}

// The root pixmap's pixels, read back with XGetImage, as RGB.
std::vector<Rgb> root_pixmap_pixels(Display* d) {
  const Pixmap pixmap = root_pixmap(d);
  if (pixmap == 0) return {};
  // The rectangle must lie wholly inside the pixmap, or the server answers BadMatch and Xlib's
  // default error handler ends the test process.
  XImage* image = XGetImage(d, pixmap, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
  if (image == nullptr) return {};
  // Moves the mask down to bit 0 and the pixel by the same distance. With mask 0xFF0000 the shift
  // is 16, so pixel 0xC81E1E gives 0xC8, which is 200. A zero mask gives 0 instead of looping for
  // ever.
  const auto channel = [](unsigned long pixel, unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
      mask >>= 1;
      ++shift;
    }
    return static_cast<std::uint8_t>((pixel >> shift) & mask);
  };
  // A pixmap's image carries no visual: the masks are the screen's.
  const Visual* visual = DefaultVisual(d, DefaultScreen(d));
  std::vector<Rgb> out;
  out.reserve(std::size_t{kWidth} * kHeight);
  // Row by row from the top, so pixel (x, y) lands at y * kWidth + x. differing and the fixed
  // indexes in the tests count on this order.
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      out.push_back({channel(p, visual->red_mask), channel(p, visual->green_mask),
                     channel(p, visual->blue_mask)});
    }
  }
  XDestroyImage(image);
  return out;
}

// How many pixels of the screen's part at left, of the picture's size, differ from it.
std::size_t differing(const std::vector<Rgb>& screen, int left, const vt::RgbaImage& picture) {
  std::size_t n = 0;
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      // Four bytes a pixel; the fourth, alpha, is left out of the comparison because the screen's
      // pixels have none.
      const std::uint8_t* p = picture.row(y) + x * 4;
      // There is no bounds check: the caller first makes sure that the screen has all its pixels.
      // For left 1920, column 5 of row 2 is index 2 * 3840 + 1920 + 5 = 9605.
      const Rgb& s = screen[y * kWidth + left + x];
      n += s == Rgb{p[0], p[1], p[2]} ? 0 : 1;
    }
  }
  return n;
}

// A picture of one colour, written as PNG.
void write_solid_png(const fs::path& file, std::uint32_t w, std::uint32_t h, Rgb colour) {
  vt::RgbaImage image(w, h);
  for (std::uint32_t i = 0; i < w * h; ++i) {
    image.pixels[i * 4 + 0] = colour.r;
    image.pixels[i * 4 + 1] = colour.g;
    image.pixels[i * 4 + 2] = colour.b;
    image.pixels[i * 4 + 3] = 255;
  }
  auto bytes = vt::encode_png(vt::view_of(image));
  // A failed assertion returns from this helper only; the calling test goes on and meets the
  // missing file later.
  ASSERT_TRUE(bytes.has_value());
  // The stream is a temporary, so the file is flushed and closed at the end of this statement and
  // can be read as soon as the helper returns.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes->data()), static_cast<long>(bytes->size()));
}

// Two views of one X server: display_ is a plain client that defines the monitors and reads
// pixels, desktop_ is the backend under test in this process. run() adds a third, the built
// program in a process of its own. What one sets, the others must see through the server.
class X11DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here leaves out the test body but not TearDown, which therefore has to cope with a
    // display_ that is still null.
    if (!vt::testing::XvfbServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(VT_TEST_OUTPUT_DIR) / "x11" / info->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "pictures");
    ASSERT_TRUE(xvfb_.start(fmt::format("{}x{}x24", kWidth, kHeight)));
    // This connection stays open to the end, as a desktop session's clients do.
    display_ = XOpenDisplay(xvfb_.display().c_str());
    ASSERT_NE(display_, nullptr);
    // The monitors are in place before the backend opens, so it never meets the uncut screen.
    define_monitors();
    ::setenv("DISPLAY", xvfb_.display().c_str(), 1);
    // open is given a folder but no display name, so DISPLAY must already point at the test's own
    // server, or the backend could reach the developer's session.
    desktop_ = vt::X11Desktop::open(dir_ / "local");
    ASSERT_NE(desktop_, nullptr);
    sim_ = std::make_unique<vt::SimDesktop>(dir_ / "sim");
  }

  void TearDown() override {
    if (display_ != nullptr) XCloseDisplay(display_);
    ::unsetenv("DISPLAY");
  }

  // DP-1 on the left half (taking the screen's one output, so RandR adds no monitor of its
  // own for it) and DP-2 on the right; a panel at the bottom leaves a work area 40 px short.
  void define_monitors() {
    const Window root = DefaultRootWindow(display_);
    XRRScreenResources* resources = XRRGetScreenResources(display_, root);
    ASSERT_NE(resources, nullptr);
    ASSERT_GE(resources->noutput, 1);
    RROutput output = resources->outputs[0];
    for (int i = 0; i < 2; ++i) {
      // The argument is the number of outputs to make room for: one for DP-1, none for DP-2. That
      // is why only the first monitor may write outputs[0] below.
      XRRMonitorInfo* m = XRRAllocateMonitor(display_, i == 0 ? 1 : 0);
      m->name = XInternAtom(display_, i == 0 ? "DP-1" : "DP-2", False);
      m->x = i * 1920;
      m->width = 1920;
      m->height = 1080;
      // The size in millimetres: 1920 pixels over 508 mm, or 20 inches, makes 96 dots per inch.
      m->mwidth = 508;
      m->mheight = 286;
      if (i == 0) m->outputs[0] = output;
      XRRSetMonitor(display_, root, m);
      XRRFreeMonitors(m);
    }
    XRRFreeScreenResources(resources);
    // Format 32 takes an array of long, whatever the width of long. The area spans both monitors:
    // 3840 wide and 1080 - 40 = 1040 high.
    const long area[4] = {0, 0, kWidth, kHeight - 40};
    XChangeProperty(display_, root, XInternAtom(display_, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(area), 4);
    // Requests wait in this connection's buffer. Without the sync, desktop_ or the program, on
    // connections of their own, could ask before the server has the monitors.
    XSync(display_, False);
  }

  // Builds a new object for each call, so what lasts between calls sits in desktop_, sim_ or the X
  // server. The X11 desktop fills the first two places, the simulated one the other three.
  vt::ClassicWallpaperSystem system() {
    return vt::ClassicWallpaperSystem(
        vt::DesktopPlatform{*desktop_, *desktop_, *sim_, *sim_, *sim_});
  }

  // The built program on this display, never on a simulated desktop.
  ChildRun run(const std::vector<std::string>& args, std::vector<std::string> env = {}) const {
    env.push_back("DISPLAY=" + xvfb_.display());
    // Each of these names gets an entry: the caller's own if it passed one, otherwise an empty
    // one. The "=" in the prefix keeps a longer name from counting as a match.
    for (const char* name : {"XDG_CURRENT_DESKTOP", "GSETTINGS_BACKEND", "XDG_CONFIG_HOME"}) {
      const std::string prefix = std::string(name) + "=";
      if (std::none_of(env.begin(), env.end(),
                       [&](const std::string& e) { return e.starts_with(prefix); })) {
        env.push_back(prefix);
      }
    }
    return vt::testing::run_vistane(dir_, args, env);
  }

  fs::path dir_;
  // Declared before desktop_ and so destroyed after it: the backend goes while its server object
  // still exists.
  vt::testing::XvfbServer xvfb_;
  Display* display_ = nullptr;
  std::unique_ptr<vt::X11Desktop> desktop_;
  std::unique_ptr<vt::SimDesktop> sim_;
};

TEST_F(X11DesktopTest, MonitorsComeFromRandRWithTheWorkAreaOfTheWindowManager) {
  auto monitors = system().list_monitors();
  ASSERT_TRUE(monitors.has_value()) << monitors.error().message();
  ASSERT_EQ(monitors->size(), 2u);
  const auto& left = (*monitors)[0];
  const auto& right = (*monitors)[1];
  EXPECT_EQ(left.id, "DP-1");
  EXPECT_EQ(right.id, "DP-2");
  EXPECT_EQ(right.index, 1u);
  EXPECT_EQ(std::tuple(right.left, right.top, right.width, right.height),
            std::tuple(1920, 0, 1920, 1080));
  // The work area is relative to its monitor: the right one starts at column 1920 of the screen,
  // yet work_x is 0. Its share of the 3840x1040 area is 1920x1040.
  EXPECT_EQ(std::tuple(right.work_x, right.work_y, right.work_width, right.work_height),
            std::tuple(0, 0, 1920, 1040));
  // RandR names no primary monitor here: the one at the origin is.
  EXPECT_TRUE(left.primary);
  EXPECT_FALSE(right.primary);
  EXPECT_EQ(system().get_wallpaper_position(), std::optional<std::int32_t>(4));
  EXPECT_TRUE(system().set_wallpaper_position(4).has_value());
  // The position is fixed at 4: setting the same value succeeds, another one is refused.
  EXPECT_FALSE(system().set_wallpaper_position(2).has_value());
}

TEST_F(X11DesktopTest, ApplySetsBothHalvesAndRestorePutsThePreviousPicturesBack) {
  // The user's own pictures, smaller than the monitors: Fill covers each monitor with its one
  // colour.
  const fs::path red = dir_ / "pictures" / "red.png";
  const fs::path blue = dir_ / "pictures" / "blue.png";
  // 64x36 has the monitor's shape, while 48x48 must be scaled by 40 to 1920x1920 and cropped. With
  // one colour, each pixel is known whatever the scaling does.
  write_solid_png(red, 64, 36, {200, 30, 30});
  write_solid_png(blue, 48, 48, {20, 40, 220});
  // Both pictures must be set before "--apply", since they are what "--restore" has to bring back.
  ASSERT_TRUE(system().set_monitor_wallpaper("DP-1", red.string()).has_value());
  ASSERT_TRUE(system().set_monitor_wallpaper("DP-2", blue.string()).has_value());

  const ChildRun applied = run({"--apply"});
  ASSERT_EQ(applied.code, 0) << applied.err;
  EXPECT_TRUE(std::regex_match(applied.out, std::regex("applied to 2 monitor\\(s\\) in \\d+ ms\n")))
      << applied.out;
  const std::string log = read_file(dir_ / "data" / "local" / "app.log");
  EXPECT_NE(log.find("desktop: X11 display " + xvfb_.display()), std::string::npos) << log;

  // This process reads the pictures the other one set.
  const auto left = system().get_monitor_wallpaper("DP-1");
  const auto right = system().get_monitor_wallpaper("DP-2");
  ASSERT_TRUE(left && right);
  const fs::path renders = dir_ / "data" / "local" / "renders";
  EXPECT_EQ(fs::path(*left).parent_path(), renders);
  EXPECT_EQ(fs::path(*right).parent_path(), renders);
  auto left_png = vt::decode_image_file(*left);
  auto right_png = vt::decode_image_file(*right);
  ASSERT_TRUE(left_png && right_png);
  // differing walks the picture's size and not the monitor's, so a picture that is too small could
  // match without covering its half.
  ASSERT_EQ(std::pair(left_png->width, left_png->height), std::pair(1920u, 1080u));
  std::vector<Rgb> screen = root_pixmap_pixels(display_);
  // A failed read gives an empty vector; stopping here keeps the comparisons from indexing past
  // its end.
  ASSERT_EQ(screen.size(), std::size_t{kWidth} * kHeight);
  EXPECT_EQ(differing(screen, 0, *left_png), 0u);
  EXPECT_EQ(differing(screen, 1920, *right_png), 0u);
  // Published under both names, so the next publisher knows it may free it.
  EXPECT_EQ(root_pixmap(display_, "ESETROOT_PMAP_ID"), root_pixmap(display_));

  const ChildRun restored = run({"--restore"});
  ASSERT_EQ(restored.code, 0) << restored.err;
  EXPECT_EQ(restored.out, "restored the original wallpaper on 2 monitor(s)\n");
  EXPECT_EQ(system().get_monitor_wallpaper("DP-1").value_or(""), red.string());
  EXPECT_EQ(system().get_monitor_wallpaper("DP-2").value_or(""), blue.string());
  screen = root_pixmap_pixels(display_);
  ASSERT_EQ(screen.size(), std::size_t{kWidth} * kHeight);
  EXPECT_EQ(screen[0], (Rgb{200, 30, 30}));
  // 3840 * 1080 / 2 is the start of row 540, so this is column 100 at half height, inside the left
  // monitor.
  EXPECT_EQ(screen[kWidth * kHeight / 2 + 100], (Rgb{200, 30, 30}));
  EXPECT_EQ(screen[1920], (Rgb{20, 40, 220}));
  // The last pixel lies in the 40 rows below the work area: the wallpaper covers the whole
  // monitor, also behind the panel.
  EXPECT_EQ(screen.back(), (Rgb{20, 40, 220}));
}

TEST_F(X11DesktopTest, AnUnknownMonitorOrAPictureThatDoesNotReadIsAnErrorThatChangesNothing) {
  const fs::path red = dir_ / "pictures" / "red.png";
  write_solid_png(red, 16, 16, {200, 30, 30});
  // DP-1 gets a good picture first, so that the end of the test can show that the failed calls
  // left it alone.
  ASSERT_TRUE(system().set_monitor_wallpaper("DP-1", red.string()).has_value());
  std::ofstream(dir_ / "pictures" / "broken.png") << "not a picture";

  struct Row {
    const char* monitor;
    fs::path picture;
    std::string message;
  };
  const std::string unknown =
      "SetWallpaper failed (0x80070057): X11: no monitor named \"DP-9\" on display " +
      xvfb_.display();
  // Each row has one fault only: an unknown monitor with a good picture, then a known monitor with
  // a broken one. The second message stops after "png: " because only its start is compared.
  const Row rows[] = {
      {"DP-9", red, unknown},
      {"DP-2", dir_ / "pictures" / "broken.png", "SetWallpaper failed (0x80004005): png: "},
  };
  for (const Row& row : rows) {
    auto set = system().set_monitor_wallpaper(row.monitor, row.picture.string());
    ASSERT_FALSE(set.has_value()) << row.monitor;
    EXPECT_TRUE(fmt::format("{:#}", set.error()).starts_with(row.message))
        << fmt::format("{:#}", set.error());
  }
  auto get = system().get_monitor_wallpaper("DP-9");
  ASSERT_FALSE(get.has_value());
  EXPECT_TRUE(fmt::format("{:#}", get.error()).starts_with("GetWallpaper failed (0x80070057)"));
  EXPECT_EQ(system().get_monitor_wallpaper("DP-1").value_or(""), red.string());
  // The fallback differs from the expected text, so a read that fails cannot pass as a match.
  EXPECT_EQ(system().get_monitor_wallpaper("DP-2").value_or("?"), "");
}

}  // namespace

namespace {

// One key's value in GLib's key file of GSettings, quotes removed.
std::string keyfile_value(const std::string& keyfile, const std::string& key) {
  std::istringstream in(keyfile);
  for (std::string line; std::getline(in, line);) {
    // The "=" belongs to the match, so "picture-uri" does not pick up the "picture-uri-dark" line.
    // Section headings are not looked at: the first line with the key wins.
    if (!line.starts_with(key + "=")) continue;
    std::string value = line.substr(key.size() + 1);
    // The length check keeps a lone quote, which is both first and last character, from being cut
    // as a pair.
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
      value = value.substr(1, value.size() - 2);
    }
    return value;
  }
  return {};
}

TEST_F(X11DesktopTest, OnGnomeTheScreenIsOneSpannedPictureUntilRestorePutsTheUsersBack) {
  const fs::path config = dir_ / "config";
  // The keyfile backend makes GSettings keep its values in a file below XDG_CONFIG_HOME, so the
  // test can write and read them directly and the settings of a real session stay untouched.
  const std::vector<std::string> env = {"XDG_CURRENT_DESKTOP=ubuntu:GNOME",
                                        "GSETTINGS_BACKEND=keyfile",
                                        "XDG_CONFIG_HOME=" + config.string()};
  const fs::path keyfile = config / "glib-2.0" / "settings" / "keyfile";
  // The user's own background: a slide show GNOME draws zoomed.
  fs::create_directories(keyfile.parent_path());
  std::ofstream(keyfile) << "[org/gnome/desktop/background]\n"
                            "picture-uri='file:///usr/share/backgrounds/mine.xml'\n"
                            "picture-uri-dark='file:///usr/share/backgrounds/mine-dark.xml'\n"
                            "picture-options='zoom'\n";
  std::string first_uri;
  // The second run starts with the program's own picture as the background. "--restore" must still
  // bring back the user's slide show and not the picture of the first run.
  for (int run_no = 0; run_no < 2; ++run_no) {
    const ChildRun applied = run({"--apply"}, env);
    ASSERT_EQ(applied.code, 0) << applied.err;
    const std::string keys = read_file(keyfile);
    const std::string uri = keyfile_value(keys, "picture-uri");
    ASSERT_TRUE(uri.starts_with("file://")) << keys;
    EXPECT_EQ(keyfile_value(keys, "picture-uri-dark"), uri);
    EXPECT_EQ(keyfile_value(keys, "picture-options"), "spanned");
    const fs::path spanned = uri.substr(7);
    EXPECT_EQ(spanned.parent_path(), dir_ / "data" / "local");
    // GNOME loads a picture again only under a new name; the earlier one is gone.
    EXPECT_NE(uri, first_uri);
    if (!first_uri.empty()) {
      EXPECT_FALSE(fs::exists(first_uri.substr(7)));
    }
    first_uri = uri;

    auto picture = vt::decode_image_file(spanned);
    ASSERT_TRUE(picture.has_value()) << picture.error().message();
    EXPECT_EQ(std::pair(picture->width, picture->height),
              std::pair(std::uint32_t{kWidth}, std::uint32_t{kHeight}));
    // The single monitors can still be asked for their own pictures, and the right half of the
    // spanned one must equal DP-2's byte for byte.
    auto right = vt::decode_image_file(system().get_monitor_wallpaper("DP-2").value_or(""));
    ASSERT_TRUE(right.has_value());
    const vt::RgbaImage right_half =
        vt::copy_image(vt::sub_view(vt::view_of(*picture), 1920, 0, 1920, 1080));
    EXPECT_EQ(right_half.pixels, right->pixels);
  }

  // The same environment as for "--apply", so that the program finds GNOME and the same key file
  // again.
  const ChildRun restored = run({"--restore"}, env);
  ASSERT_EQ(restored.code, 0) << restored.err;
  const std::string keys = read_file(keyfile);
  EXPECT_EQ(keyfile_value(keys, "picture-uri"), "file:///usr/share/backgrounds/mine.xml") << keys;
  EXPECT_EQ(keyfile_value(keys, "picture-uri-dark"), "file:///usr/share/backgrounds/mine-dark.xml");
  EXPECT_EQ(keyfile_value(keys, "picture-options"), "zoom");
  // first_uri now holds the second run's picture: restoring also deletes the spanned file that the
  // settings no longer name.
  EXPECT_FALSE(fs::exists(first_uri.substr(7)));
}

}  // namespace
