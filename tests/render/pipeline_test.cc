/*
 * Turns scenes into pixels and checks the outcome by its bytes, its error text or its log. The
 * cases start from sample_scene, change the fields they are about, and pass the scene with the
 * shared test fonts to render_wallpaper, or to render_wallpaper_with when a callback is to supply
 * the layers. prepare_scene is called directly where the question is the raised size, the checked
 * colours or the template fallen back to. Several cases render twice and compare byte for byte, so
 * equal scenes must give equal pixels. Cases about the log or the profile hold their environment
 * variables in ScopedEnv locals.
 */
#include "render/pipeline.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "render/png_files.h"
#include "render/sample_scene.h"
#include "render_fixture.h"

namespace vt {
namespace {

using testing::ScopedEnv;
using testing::starter_photo;
using testing::test_fonts;

// Index 3 is the first alpha byte and each step of 4 reaches the next one. An empty buffer passes
// as well, so this says nothing about the picture's size.
bool all_opaque(const RenderedImage& image) {
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) {
    if (image.pixels[i] != 255) return false;
  }
  return true;
}

// Rows follow each other without padding, four bytes to a pixel: (8, 18) in a picture 64 wide is
// byte (18 * 64 + 8) * 4 = 4640. The index is widened before the multiplication so it cannot wrap
// in 32 bits. Nothing checks the range, and the pointer is good for as long as the image keeps its
// pixels.
const std::uint8_t* pixel(const RenderedImage& image, std::uint32_t x, std::uint32_t y) {
  return image.pixels.data() + (std::size_t{y} * image.width + x) * 4;
}

// A folder that already exists is fine; one that cannot be made throws and fails the test that
// asked for it.
std::filesystem::path output_dir() {
  std::filesystem::path dir = std::filesystem::path(VT_TEST_OUTPUT_DIR) / "render";
  std::filesystem::create_directories(dir);
  return dir;
}

TEST(Pipeline, ScaleAndScrimKind) {
  // The three sizes agree with the shorter side divided by 1080: a portrait screen 1080 wide gives
  // 1, 2160 high gives 2, and a wide 2560x1080 stays at 1 because its extra width does not count.
  EXPECT_EQ(render_scale(1080, 1920), 1.0f);
  EXPECT_EQ(render_scale(3840, 2160), 2.0f);
  EXPECT_EQ(render_scale(2560, 1080), 1.0f);
  struct Case {
    Template tpl;
    ContentMode mode;
    std::uint32_t w, h;
    ScrimKind kind;
  };
  // The kind hangs on more than the template: C takes 3 for its calendar and 4 for its quote,
  // while B in photo mode and D with a quote both end at 5.
  const Case cases[] = {
      {Template::A, ContentMode::Full, 1920, 1080, 0},
      {Template::A, ContentMode::Calendar, 1080, 1920, 1},
      {Template::B, ContentMode::Full, 1920, 1080, 2},
      {Template::C, ContentMode::Calendar, 1920, 1080, 3},
      {Template::C, ContentMode::Quote, 1920, 1080, 4},
      {Template::B, ContentMode::Photo, 1920, 1080, 5},
      {Template::D, ContentMode::Quote, 1920, 1080, 5},
  };
  for (const Case& c : cases) {
    Scene scene = sample_scene(c.w, c.h, c.tpl);
    scene.content_mode = c.mode;
    EXPECT_EQ(scrim_kind(scene), c.kind) << static_cast<int>(c.tpl);
  }
}

TEST(Pipeline, ZeroByZeroRendersSixteenBySixteen) {
  // Every template, with a quote for the poster: the blocks are laid out on the raised size.
  for (Template tpl : {Template::A, Template::B, Template::C, Template::D}) {
    // The first pair spells out its type so that the plain {1, 1} after it converts to the same
    // one.
    for (auto [w, h] : {std::pair<std::uint32_t, std::uint32_t>{0, 0}, {1, 1}}) {
      Scene scene = sample_scene(w, h, tpl);
      // The optional needs a value before its text is set through the arrow, which is undefined on
      // an empty optional.
      scene.quote = Quote{};
      scene.quote->text = "Less, but *better*.";
      auto image = render_wallpaper(scene, test_fonts());
      ASSERT_TRUE(image) << static_cast<int>(tpl) << ": " << fmt::format("{:#}", image.error());
      EXPECT_EQ(image->width, 16u);
      EXPECT_EQ(image->height, 16u);
      EXPECT_EQ(image->pixels.size(), 16u * 16u * 4u);
      EXPECT_TRUE(all_opaque(*image));
    }
  }
  // The raised size is settled in prepare_scene, and the work area grows with it to cover the
  // whole 16x16 picture.
  const Scene prepared = prepare_scene(sample_scene(0, 0, Template::B));
  EXPECT_EQ(prepared.width, 16u);
  EXPECT_EQ(prepared.height, 16u);
  EXPECT_EQ(prepared.work_area, (WorkArea{0, 0, 16, 16}));
  // A side of its own size keeps the monitor's work area.
  Scene tall = sample_scene(8, 2000, Template::A);
  // The sides are handled one by one. Width 8 is raised to 16 and the work area's width with it;
  // height 2000 needs no raising, so the offset of 10 and the height of 1900 stay.
  tall.work_area = WorkArea{0, 10, 8, 1900};
  EXPECT_EQ(prepare_scene(tall).work_area, (WorkArea{0, 10, 16, 1900}));
}

TEST(Pipeline, SizesThatCannotBeHeldAreBadSizes) {
  // Each pair fails in its own way. 70000x16 is just 1.12 million pixels, so a limit on the total
  // alone would let it through. 4294967295 times itself wraps to 1 in 32 bits, which would look
  // like a tiny picture if the product were not widened.
  for (auto [w, h] : {std::pair<std::uint32_t, std::uint32_t>{100000, 100000},
                      {4294967295u, 4294967295u},
                      {70000, 16},
                      {16385, 16385}}) {
    auto image = render_wallpaper(sample_scene(w, h, Template::A), test_fonts());
    ASSERT_FALSE(image);
    // The message carries the size that was asked for, not a clamped or raised one.
    EXPECT_EQ(image.error().full(), fmt::format("bad size {}x{}", w, h));
  }
}

TEST(Pipeline, EveryPixelIsOpaqueWithoutAnyLayer) {
  // Shadow off and no background: nothing covers the picture, yet it comes out opaque.
  Scene scene = sample_scene(64, 36, Template::D);
  scene.content_mode = ContentMode::Calendar;  // a poster paints its own background
  // Without the shadow there is no scrim to cover the picture, so the alpha has to come out at 255
  // by some other way than a layer on top.
  scene.shadow = Shadow::Off;
  auto image = render_wallpaper(scene, test_fonts());
  ASSERT_TRUE(image);
  EXPECT_TRUE(all_opaque(*image));
}

TEST(Pipeline, PosterFallBackTakesTemplateAWithWhiteColours) {
  Scene scene = sample_scene(1920, 1080, Template::D);
  scene.quote = Quote{};
  // 71 characters is one more than the poster takes; the second half of this test shows that 70
  // still pass.
  scene.quote->text = std::string(71, 'x');
  // Every field set from here on differs from the value the fallback must leave behind, so one
  // that was not reset would show up below.
  scene.text_colour = "#151515";
  scene.panel_colour = "rgba(21,21,21,0.17)";
  scene.look_colours = {std::string("#D6336C"), std::string("#2477C9"), std::string("#151515")};
  scene.poster_palette = true;
  scene.today_glow = false;
  scene.muted_opacity = 0.5f;
  const Scene prepared = prepare_scene(scene);
  EXPECT_EQ(prepared.template_, Template::A);
  EXPECT_EQ(prepared.text_colour, "#fff");
  EXPECT_EQ(prepared.panel_colour, "rgba(255,255,255,0.13)");
  EXPECT_EQ(prepared.look_colours, (std::array<std::optional<std::string>, 3>{}));
  EXPECT_FALSE(prepared.poster_palette);
  EXPECT_TRUE(prepared.today_glow);
  EXPECT_EQ(prepared.muted_opacity, 0.46f);
  // The fallback changes the template and the colours but not what the user chose to show: the
  // look and the quote come through untouched.
  EXPECT_EQ(prepared.look, scene.look);
  EXPECT_EQ(prepared.quote, scene.quote);

  scene.quote->text = "*" + std::string(70, 'x') + "*";  // 70 once the asterisks are gone
  // The raw text is 72 characters long, so a limit applied before the asterisks are dropped would
  // wrongly fall back here. As the poster fits, its dark text colour stays too.
  EXPECT_EQ(prepare_scene(scene).template_, Template::D);
  EXPECT_EQ(prepare_scene(scene).text_colour, "#151515");
}

TEST(Pipeline, UserColoursAreCheckedBeforeTheyReachTheDocument) {
  Scene scene = sample_scene(1920, 1080, Template::A);
  scene.accent = "  #abc ";
  // The second colour would close its attribute and open a new element if it were pasted into the
  // SVG. It becomes an empty entry, and its neighbours keep their places in the array.
  scene.look_colours = {std::string("#FF6183"), std::string("blue\"/><x"), std::nullopt};
  Scene prepared = prepare_scene(scene);
  EXPECT_EQ(prepared.accent, "#abc");
  EXPECT_EQ(prepared.look_colours[0], "#FF6183");
  EXPECT_EQ(prepared.look_colours[1], std::nullopt);
  // An accent has no empty state to drop to, so a bad one is replaced by the default colour.
  // Blanks around a good one, as above, are trimmed.
  scene.accent = "red\" onload=\"x";
  EXPECT_EQ(prepare_scene(scene).accent, "#F47B2A");
}

TEST(Pipeline, TextsWithControlsAndSpecialsStillRender) {
  for (Template tpl : {Template::A, Template::B, Template::C, Template::D}) {
    Scene scene = sample_scene(480, 270, tpl);
    scene.quote = Quote{};
    // XML 1.0 forbids control characters such as 01 and 1b even in escaped form, so one that
    // reached the document would make it unparsable. A hex escape swallows every hex digit after
    // it, so the letter that follows must not be a to f; the i here and the u in the author end
    // theirs.
    scene.quote->text = "Less \x01is <more> & \"more\"\x1b\x7f";
    scene.quote->author = "A\x02uthor's";
    scene.photo_path = starter_photo("kinney-lake.jpg");
    scene.photo_credit = "Photo \x0b· <x>";
    auto image = render_wallpaper(scene, test_fonts());
    EXPECT_TRUE(image) << fmt::format("{:#}", image.error());
  }
}

TEST(Pipeline, MissingPhotoLogsOnceAndUsesPaletteOne) {
  const std::filesystem::path data = output_dir() / "missing-photo-data";
  // The log is counted line by line below, so one left by an earlier run has to go first.
  std::filesystem::remove_all(data);
  ScopedEnv env("VT_DATA_DIR", data.string());
  ScopedEnv env2("VISTANE_DATA_DIR", "");

  Scene scene = sample_scene(320, 180, Template::A);
  scene.photo_path = "/nonexistent/photo.jpg";
  scene.photo_credit = "Photo · Someone · CC BY 4.0";
  // Palette 3 is set so that the match with palette 1 at the end can come only from the fallback,
  // not from the scene's own choice.
  scene.palette = 3;
  auto with_missing = render_wallpaper(scene, test_fonts());
  ASSERT_TRUE(with_missing);

  std::ifstream log(data / "local" / "app.log");
  std::stringstream text;
  text << log.rdbuf();
  const std::string line = text.str();
  // Exactly one line: a second attempt to open the photo that logged again would fail here.
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
  EXPECT_NE(line.find(" photo failed, using generated colours: open /nonexistent/photo.jpg: " +
                      errno_text(ENOENT) + "\n"),
            std::string::npos)
      << line;

  Scene generated = sample_scene(320, 180, Template::A);
  generated.palette = 1;
  auto expected = render_wallpaper(generated, test_fonts());
  ASSERT_TRUE(expected);
  // Equal bytes also mean that the credit of a photo that was never drawn leaves no trace in the
  // picture.
  EXPECT_EQ(with_missing->pixels, expected->pixels);
}

TEST(Pipeline, TransparentPhotoIsPremultiplied) {
  Scene scene = sample_scene(64, 36, Template::A);
  // The scrim, the blocks and the sign line would all tint the pixels read below, so each is
  // switched off.
  scene.shadow = Shadow::Off;
  scene.content_mode = ContentMode::Photo;  // nothing above the photo
  scene.made_with_line = false;
  scene.photo_path = std::filesystem::path(VT_TEST_DATA_DIR) / "render" / "transparent-photo.png";
  auto image = render_wallpaper(scene, test_fonts());
  ASSERT_TRUE(image) << fmt::format("{:#}", image.error());
  // Invisible red is no colour at all; half-transparent white is half as bright once opaque.
  const std::uint8_t* left = pixel(*image, 8, 18);
  EXPECT_EQ(left[0], 0);
  EXPECT_EQ(left[3], 255);
  const std::uint8_t* right = pixel(*image, 56, 18);
  // White at half alpha over nothing is about 255 / 2; the tolerance of 1 takes up the rounding.
  // Colour that was not multiplied by its alpha would read 255 here, and the invisible red on the
  // left would too.
  EXPECT_NEAR(right[0], 128, 1);
  EXPECT_EQ(right[0], right[1]);
}

TEST(Pipeline, ProfileLineFormat) {
  // The number is right-aligned in six columns: 42 gets four spaces before it. A number with seven
  // digits is not cut; it pushes the rest of the line one column along.
  EXPECT_EQ(profile_line(42, "layout"), "    42 ms  layout\n");
  EXPECT_EQ(profile_line(0, "layer 1"), "     0 ms  layer 1\n");
  EXPECT_EQ(profile_line(1234567, "grain"), "1234567 ms  grain\n");
}

TEST(Pipeline, ProfileWritesFiveStageLines) {
  ScopedEnv env("VT_PROFILE", "");
  ::testing::internal::CaptureStderr();
  // The render has to sit between the start and the end of the capture, and the error text is
  // taken before the first assertion that may return early.
  auto image = render_wallpaper(sample_scene(640, 360, Template::A), test_fonts());
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(image);
  std::istringstream lines(err);
  std::vector<std::string> got;
  for (std::string l; std::getline(lines, l);) got.push_back(l);
  // This has to be an assertion that stops the test, since the loop below indexes five entries.
  // Anything else written to stderr during the render would break the count as well.
  ASSERT_EQ(got.size(), 5u) << err;
  const char* names[] = {"background", "layout", "layer 1", "frost", "layer 2"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(std::regex_match(
        got[i], std::regex(std::string("^ {0,5}[0-9]{1,6} ms  ") + names[i] + "$")))
        << got[i];
    // The pattern alone would accept a number with too few spaces in front; finding the unit at
    // column 6 pins the full width.
    EXPECT_EQ(got[i].find(" ms  "), 6u) << got[i];
  }
}

TEST(Pipeline, ProfileWritesSixLinesWithGrain) {
  ScopedEnv env("VT_PROFILE", "1");
  ::testing::internal::CaptureStderr();
  auto image = render_wallpaper_with(sample_scene(320, 180, Template::A), test_fonts(),
                                     [](const Scene&, const Scrim&) {
                                       // The callback takes the place of the usual composition.
                                       // Everything but the grain stays at its default, so the
                                       // sixth line comes from the grain pass alone, which runs
                                       // last.
                                       ComposedLayers layers;
                                       layers.grain = kGrainLighten;
                                       return layers;
                                     });
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(image);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 6) << err;
  EXPECT_TRUE(err.ends_with(" ms  grain\n")) << err;
}

// A composition of one of everything, to see the layers land in their order.
ComposedLayers sample_layers() {
  // The pieces lie apart so each can be sampled alone: the shape spans x 1300 to 1600 and y 700 to
  // 900, the panel 200 to 800 and 200 to 600, the green square 900 to 1000 and 100 to 200, the red
  // bar 300 to 700 and 800 to 860. The points read in the next test depend on these numbers.
  ComposedLayers layers;
  layers.shapes.push_back(ShadowShape{1300, 700, 300, 200, 20, 1, 30, 0.8f});
  layers.panels.push_back(GlassPanel{200, 200, 600, 400, 28, 1.25f});
  layers.layer2_svg = R"(<rect x="900" y="100" width="100" height="100" rx="0" fill="#00ff00"/>)";
  layers.text_a_svg = R"(<rect x="300" y="800" width="400" height="60" rx="0" fill="#ff0000"/>)";
  return layers;
}

TEST(Pipeline, LayersAndPassesInTheirOrder) {
  const Scene scene = sample_scene(1920, 1080, Template::A);
  auto plain = render_wallpaper(scene, test_fonts());
  auto full = render_wallpaper_with(scene, test_fonts(),
                                    [](const Scene&, const Scrim&) { return sample_layers(); });
  ASSERT_TRUE(plain);
  ASSERT_TRUE(full);
  // The bytes are promoted to int, so the sum reaches 765 without wrapping and serves as a rough
  // brightness.
  auto sum = [](const std::uint8_t* p) { return p[0] + p[1] + p[2]; };
  // Text and layer 2 lie on top, unchanged by any pass.
  EXPECT_EQ(pixel(*full, 500, 830)[0], 255);
  EXPECT_EQ(pixel(*full, 500, 830)[1], 0);
  EXPECT_EQ(pixel(*full, 950, 150)[1], 255);
  EXPECT_EQ(pixel(*full, 950, 150)[0], 0);
  // The text casts a shadow below it; the shape casts one around it.
  EXPECT_LT(sum(pixel(*full, 500, 864)), sum(pixel(*plain, 500, 864)));
  // x 1290 is 10 pixels left of the shape's edge at half its height, and y 864 above is 4 pixels
  // under the red bar. Both points are outside the piece, so a darker pixel there is its shadow.
  EXPECT_LT(sum(pixel(*full, 1290, 800)), sum(pixel(*plain, 1290, 800)));
  // The panel shadow falls below the panel, its interior is the frosted background.
  EXPECT_LT(sum(pixel(*full, 500, 640)), sum(pixel(*plain, 500, 640)));
  // Frost may turn this pixel lighter or darker than before, so the check asks just for a
  // difference. It compares three bytes, as alpha is 255 in both pictures.
  EXPECT_NE(std::memcmp(pixel(*full, 500, 400), pixel(*plain, 500, 400), 3), 0);
  // Far from everything the picture is the plain one.
  EXPECT_EQ(std::memcmp(pixel(*full, 1800, 60), pixel(*plain, 1800, 60), 4), 0);
}

TEST(Pipeline, ShadowOffDrawsNoScrimAndNoTextShadow) {
  Scene scene = sample_scene(1920, 1080, Template::A);
  scene.shadow = Shadow::Off;
  auto plain = render_wallpaper(scene, test_fonts());
  auto text = render_wallpaper_with(scene, test_fonts(), [](const Scene&, const Scrim& scrim) {
    // The renderer hands its scrim to the callback, so what the blocks would see is checked right
    // here, in the middle of the render.
    EXPECT_EQ(scrim.svg, "");
    EXPECT_EQ(scrim.text_shadow_opacity, 0.0f);
    ComposedLayers layers;
    // Taking the text alone keeps the panel and the shape, which cast shadows of their own, out of
    // the comparison.
    layers.text_a_svg = sample_layers().text_a_svg;
    return layers;
  });
  ASSERT_TRUE(plain);
  ASSERT_TRUE(text);
  // The same point 4 pixels under the bar is darker when the shadow is on; here it must match to
  // the byte, while the bar itself is still drawn.
  EXPECT_EQ(std::memcmp(pixel(*text, 500, 864), pixel(*plain, 500, 864), 4), 0);
  EXPECT_EQ(pixel(*text, 500, 830)[0], 255);
}

TEST(Pipeline, LayerThatDoesNotParseEndsTheRender) {
  auto image = render_wallpaper_with(sample_scene(320, 180, Template::A), test_fonts(),
                                     [](const Scene&, const Scrim&) {
                                       ComposedLayers layers;
                                       // This is well-formed XML but not an element the layers may
                                       // use. The render must return an error and not a picture
                                       // with the layer silently left out.
                                       layers.layer2_svg = "<blink/>";
                                       return layers;
                                     });
  ASSERT_FALSE(image);
  EXPECT_TRUE(image.error().message().starts_with("svg: ")) << image.error().full();
}

Scene poster_scene(const char* text) {
  Scene scene = sample_scene(640, 360, Template::D);
  scene.look = PosterLook::Photo;
  scene.content_mode = ContentMode::Quote;
  scene.quote = Quote{};
  scene.quote->text = text;
  scene.quote->author = "Someone";
  return scene;
}

TEST(Pipeline, PosterThatDoesNotFitIsDrawnAsTemplateA) {
  const std::string long_text(71, 'w');
  Scene poster = poster_scene(long_text.c_str());
  poster.text_colour = "#151515";
  poster.poster_palette = true;
  // The second scene is what the fallback should arrive at, written by hand: template A, white
  // text, no poster palette. Equal pixels then show that nothing of the poster's colours leaks
  // into the glass look.
  Scene glass = poster;
  glass.template_ = Template::A;
  glass.text_colour = "#fff";
  glass.poster_palette = false;
  auto a = render_wallpaper(poster, test_fonts());
  auto b = render_wallpaper(glass, test_fonts());
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->pixels, b->pixels);
}

TEST(Pipeline, PosterPhotoIsGreyAndAFailedOneLeavesThePoster) {
  Scene scene = poster_scene("Make it *work*.");
  scene.photo_path = starter_photo("kinney-lake.jpg");
  auto grey = render_wallpaper(scene, test_fonts());
  ASSERT_TRUE(grey);
  // The corners show the photo in grey under the dark shade (no grain on the photo look).
  for (auto [x, y] : {std::pair{2u, 2u}, {637u, 2u}, {2u, 357u}}) {
    const std::uint8_t* p = pixel(*grey, x, y);
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[1], p[2]);
  }

  const std::filesystem::path data = output_dir() / "poster-photo-data";
  // A failed photo is logged, so the log is sent to a folder of the test's own.
  ScopedEnv env("VT_DATA_DIR", data.string());
  scene.photo_path = "/nonexistent/poster.jpg";
  auto failed = render_wallpaper(scene, test_fonts());
  // The copy keeps the poster, the quote and the author. Dropping the photo and taking palette 1
  // is all the failure may change.
  Scene without = scene;
  without.photo_path.reset();
  without.palette = 1;
  auto expected = render_wallpaper(without, test_fonts());
  ASSERT_TRUE(failed && expected);
  EXPECT_EQ(failed->pixels, expected->pixels);
}

TEST(Pipeline, RendersOnSeveralThreadsAlike) {
  const Scene scene = sample_scene(480, 270, Template::B);
  auto one = render_wallpaper(scene, test_fonts());
  ASSERT_TRUE(one);
  // The slots exist before any thread starts, so each thread writes to its own element and the
  // vector never moves under them.
  std::vector<RenderedImage> results(4);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    // The index is captured by value because the loop goes on changing it; the scene and the fonts
    // are shared by all four threads.
    threads.emplace_back([&, i] { results[i] = *render_wallpaper(scene, test_fonts()); });
  }
  // The results may be read only after the joins, and destroying a thread that is still joinable
  // would end the program.
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r.pixels, one->pixels);
}

// The pictures to look at: the sample scene with a starter photo and with the generated
// background, written to the build folder's test output.
TEST(Pipeline, SampleScenePictures) {
  Scene generated = sample_scene(1920, 1080, Template::A);
  // The copy is taken before the photo is set, so the two pictures differ in the photo and its
  // credit and in nothing else.
  Scene photo = generated;
  photo.photo_path = starter_photo("kinney-lake.jpg");
  photo.photo_credit = "Photo · Aitzol Berasategi · CC BY 4.0";
  // Pointers spare the copies of two whole scenes that an initializer list of values would make.
  for (const auto& [scene, name] :
       {std::pair{&generated, "sample-generated.png"}, std::pair{&photo, "sample-photo.png"}}) {
    auto image = render_wallpaper(*scene, test_fonts());
    ASSERT_TRUE(image) << fmt::format("{:#}", image.error());
    EXPECT_EQ(image->width, 1920u);
    EXPECT_EQ(image->height, 1080u);
    EXPECT_TRUE(all_opaque(*image));
    ASSERT_TRUE(save_png(*image, output_dir() / name));
  }
}

}  // namespace
}  // namespace vt
