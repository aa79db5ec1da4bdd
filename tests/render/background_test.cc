/*
 * Pins down two kinds of background: a generated SVG, compared character for character with a
 * filled-in template, and a photo cropped to cover a given size. Between them come the numeric
 * steps: the contrast table, the brightness of a region and the crop rectangle. The JPEG tests
 * build their reference with decode_image_file followed by fit_cover, and require
 * load_photo_background to return identical bytes, with or without an earlier prefetch. The files
 * they write share one folder under the test output directory.
 */
#include "render/background.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <vector>

#include "image/image_fixtures.h"
#include "render/image/image_decode.h"

namespace vt {
namespace {

// Holds the whole SVG for a 1920 x 1080 canvas with placeholders for the colours, so any change in
// number formatting, element order or spacing fails the comparison. Each glow colour fills both
// stops of its own radial gradient.
std::string expected_background(const char* glows[3], const char* stops[3]) {
  auto f = [](std::string s, const char* a, const char* b) {
    // The 4 is the length of every placeholder. The search restarts at the beginning after each
    // replacement, so a colour that contained its own placeholder would loop forever.
    for (std::size_t at; (at = s.find(a)) != std::string::npos;) s.replace(at, 4, b);
    return s;
  };
  std::string t =
      R"svg(<defs><linearGradient id="g0" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="S0__"/><stop offset="0.5" stop-color="S1__"/><stop offset="1" stop-color="S2__"/></linearGradient>)svg"
      R"svg(<radialGradient id="gb0" gradientUnits="userSpaceOnUse" cx="1612.8" cy="194.4" r="900.0" gradientTransform="translate(1612.8 194.4) scale(1 0.6889) translate(-1612.8 -194.4)"><stop offset="0" stop-color="G0__" stop-opacity="0.5"/><stop offset="0.7" stop-color="G0__" stop-opacity="0"/></radialGradient>)svg"
      R"svg(<radialGradient id="gb1" gradientUnits="userSpaceOnUse" cx="1344.0" cy="950.4" r="760.0" gradientTransform="translate(1344.0 950.4) scale(1 0.7368) translate(-1344.0 -950.4)"><stop offset="0" stop-color="G1__" stop-opacity="0.38"/><stop offset="0.7" stop-color="G1__" stop-opacity="0"/></radialGradient>)svg"
      R"svg(<radialGradient id="gb2" gradientUnits="userSpaceOnUse" cx="1996.8" cy="626.4" r="700.0" gradientTransform="translate(1996.8 626.4) scale(1 0.7429) translate(-1996.8 -626.4)"><stop offset="0" stop-color="G2__" stop-opacity="0.3"/><stop offset="0.7" stop-color="G2__" stop-opacity="0"/></radialGradient>)svg"
      R"svg(<filter id="grain" x="0" y="0" width="100%" height="100%"><feTurbulence type="fractalNoise" baseFrequency="0.9" numOctaves="2" stitchTiles="stitch"/><feColorMatrix values="0 0 0 0 1  0 0 0 0 1  0 0 0 0 1  0 0 0 0.9 0"/></filter></defs>)svg"
      R"svg(<rect width="1920.0" height="1080.0" fill="url(#g0)"/><rect width="1920.0" height="1080.0" fill="url(#gb0)"/><rect width="1920.0" height="1080.0" fill="url(#gb1)"/><rect width="1920.0" height="1080.0" fill="url(#gb2)"/>)svg"
      R"svg(<rect width="1920.0" height="1080.0" filter="url(#grain)" opacity="0.05"/>)svg";
  const char* keys[6] = {"G0__", "G1__", "G2__", "S0__", "S1__", "S2__"};
  for (int i = 0; i < 3; ++i) t = f(t, keys[i], glows[i]);
  for (int i = 0; i < 3; ++i) t = f(t, keys[3 + i], stops[i]);
  return t;
}

TEST(GeneratedBackground, PaletteZero) {
  const char* glows[3] = {"#7aa2f7", "#bb9af7", "#2ac3de"};
  const char* stops[3] = {"#141624", "#1a1b2e", "#10121c"};
  EXPECT_EQ(write_generated_background(1920, 1080, 0), expected_background(glows, stops));
}

TEST(GeneratedBackground, PaletteFiveIsPaletteOne) {
  const char* glows[3] = {"#88c0d0", "#81a1c1", "#a3be8c"};
  const char* stops[3] = {"#1d222b", "#242933", "#171b22"};
  EXPECT_EQ(write_generated_background(1920, 1080, 5), expected_background(glows, stops));
  // Index 5 must act as index 1, which is what wrapping over four palettes gives (5 % 4 = 1).
  EXPECT_EQ(write_generated_background(1920, 1080, 5), write_generated_background(1920, 1080, 1));
}

TEST(GeneratedBackground, GlowRadiiDoNotScaleWithTheCanvas) {
  const std::string portrait = write_generated_background(1080, 1920, 2);
  // The centre follows the canvas while the radius does not: 1612.8 of 1920 is 0.84, and 0.84 *
  // 1080 = 907.2; 194.4 of 1080 is 0.18, and 0.18 * 1920 = 345.6. The radius stays 900.0 in both
  // orientations.
  EXPECT_NE(
      portrait.find(R"(id="gb0" gradientUnits="userSpaceOnUse" cx="907.2" cy="345.6" r="900.0")"),
      std::string::npos);
}

TEST(ContrastLut, RaisesContrastAndHalves) {
  const auto lut = build_contrast_lut();
  EXPECT_EQ(lut[0], 0);
  // (1 - 0.5) * 1.08 + 0.5 = 1.04 is capped at 1, and half of 255 is 127.5, which rounds up to
  // 128. Input 250 reaches the same cap with 1.019.
  EXPECT_EQ(lut[255], 128);
  EXPECT_EQ(lut[128], 64);  // (128/255 - 0.5) * 1.08 + 0.5 = 0.50212 -> 64.02
  EXPECT_EQ(lut[10], 0);    // below the contrast floor
  EXPECT_EQ(lut[250], 128);
  for (int v = 1; v < 256; ++v) EXPECT_GE(lut[v], lut[v - 1]);
}

TEST(RegionLuminance, TruncatesEdgesAndSamplesByStep) {
  // 10 x 1: only pixel 9 is white; 0.97 of 10 is 9 (truncated), so [9, 9) is empty.
  std::vector<std::uint8_t> px(10 * 4, 0);
  // Alpha stays 0, yet this pixel must count as fully bright below, so alpha has no part in the
  // luminance.
  px[9 * 4] = px[9 * 4 + 1] = px[9 * 4 + 2] = 255;
  EXPECT_EQ(region_luminance(px, 10, 1, 0.9f, 0, 0.97f, 1), 0.0f);
  EXPECT_FLOAT_EQ(region_luminance(px, 10, 1, 0.9f, 0, 1.0f, 1), 1.0f);
  // One white pixel out of ten averages to 0.1.
  EXPECT_FLOAT_EQ(region_luminance(px, 10, 1, 0, 0, 1, 1), 0.1f);
  // An empty region yields 0 instead of a division by a zero pixel count.
  EXPECT_EQ(region_luminance(px, 10, 1, 0.5f, 0, 0.5f, 1), 0.0f);
  // Edges below 0 are clamped to the picture, so this reads the same ten pixels as the full
  // region.
  EXPECT_FLOAT_EQ(region_luminance(px, 10, 1, -3, -1, 1, 1), 0.1f);
}

TEST(RegionLuminance, WeightsChannelsAndStepsOnLargeRegions) {
  // 1000 x 1 with red everywhere: step 5, every visited pixel red.
  std::vector<std::uint8_t> px(1000 * 4, 0);
  for (int x = 0; x < 1000; ++x) px[x * 4] = 255;
  // The mean of identical red pixels is the weight of red alone, so the number of pixels visited
  // does not matter.
  EXPECT_NEAR(region_luminance(px, 1000, 1, 0, 0, 1, 1), 0.2126f, 1e-6);
  // Only every fifth pixel is visited: pixels 1..4 of each step never count.
  for (int x = 0; x < 1000; ++x) px[x * 4] = x % 5 == 0 ? 0 : 255;
  EXPECT_EQ(region_luminance(px, 1000, 1, 0, 0, 1, 1), 0.0f);
  // The combined measurement must skip the same pixels: without the step, four fifths of the row
  // would be red and the result well above 0.
  const RegionLuminances l = region_luminances(px, 1000, 1);
  EXPECT_EQ(l.whole, 0.0f);
}

TEST(CoverCrop, NumbersOfTheReductionEnlargementAndAnchor) {
  // The larger of 1920/4000 = 0.48 and 1080/2000 = 0.54 is the scale that covers the target. The
  // crop is then 1920/0.54 = 3556 wide, leaving 444 columns to share out; anchor 0.5 puts 222 of
  // them on the left and 0.75 puts 333.
  EXPECT_EQ(cover_crop(4000, 2000, 1920, 1080, 0.5f), (CoverCrop{222, 0, 3556, 2000}));
  EXPECT_EQ(cover_crop(1280, 720, 2560, 1440, 0.5f), (CoverCrop{0, 0, 1280, 720}));
  EXPECT_EQ(cover_crop(4000, 2000, 1920, 1080, 0.75f), (CoverCrop{333, 0, 3556, 2000}));
  // Anchors outside 0 to 1 act as the nearest end: -2 gives x = 0, and 7 gives the full 444.
  EXPECT_EQ(cover_crop(4000, 2000, 1920, 1080, -2.0f), (CoverCrop{0, 0, 3556, 2000}));
  EXPECT_EQ(cover_crop(4000, 2000, 1920, 1080, 7.0f), (CoverCrop{444, 0, 3556, 2000}));
  // A tall photo is cut in the middle.
  EXPECT_EQ(cover_crop(1000, 3000, 1920, 1080, 0.5f), (CoverCrop{0, 1218, 1000, 563}));
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

const std::filesystem::path kFixture =
    std::filesystem::path(VT_TEST_DATA_DIR) / "render" / "transparent-photo.png";

TEST(PhotoBackground, ExactSizeEnlargedOrReduced) {
  for (auto [w, h] :
       {std::pair<std::uint32_t, std::uint32_t>{64, 36}, {128, 72}, {32, 18}, {20, 40}}) {
    auto photo = load_photo_background(kFixture, w, h, 0.5f);
    // The message is evaluated only when the assertion fails, so error() is never asked of a good
    // result.
    ASSERT_TRUE(photo) << fmt::format("{:#}", photo.error());
    EXPECT_EQ(photo->width, w);
    EXPECT_EQ(photo->height, h);
  }
  // The fixture's left half is invisible red, premultiplied to nothing.
  auto photo = load_photo_background(kFixture, 64, 36, 0.5f);
  ASSERT_TRUE(photo);
  EXPECT_EQ(photo->pixels[0], 0);
  EXPECT_EQ(photo->pixels[3], 0);
}

// A 160 x 120 photo-like JPEG in the test output folder.
std::filesystem::path write_photo_jpeg(const char* name, std::uint32_t seed) {
  const auto dir = std::filesystem::path(VT_TEST_OUTPUT_DIR) / "background";
  std::filesystem::create_directories(dir);
  const auto file = dir / name;
  const auto bytes = test::make_jpeg(test::photo_like(160, 120, seed));
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before its path is returned.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return file;
}

// A JPEG decodes only the rows of its crop; the picture is the same as the crop of the whole
// decoded photo, for monitors wider and taller than the photo, anchored anywhere, reduced,
// enlarged and DCT-scaled.
TEST(PhotoBackground, CropRowsDecodedAloneGiveTheSamePicture) {
  const auto file = write_photo_jpeg("photo.jpg", 3);
  struct Case {
    std::uint32_t w, h;
    float anchor;
  };
  // Both crop directions occur: 71 x 17 scales by 71/160 = 0.44 and needs only about 38 of the 120
  // rows, while 50 x 90 scales by 0.75 and needs every row but only about 67 columns.
  const Case cases[] = {{64, 36, 0.5f}, {192, 108, 0.5f}, {50, 90, 0.75f},
                        {71, 17, 0.0f}, {160, 120, 0.5f}, {33, 19, 1.0f}};
  for (const Case& c : cases) {
    DecodeOptions options;
    // The reference gets the target as its minimum size because a decode at another scale could
    // resample to different bytes.
    options.min_width = c.w;
    options.min_height = c.h;
    auto whole = decode_image_file(file, options);
    ASSERT_TRUE(whole);
    auto expected = fit_cover(*whole, c.w, c.h, c.anchor);
    auto photo = load_photo_background(file, c.w, c.h, c.anchor);
    ASSERT_TRUE(expected);
    ASSERT_TRUE(photo) << fmt::format("{:#}", photo.error());
    ASSERT_EQ(photo->width, c.w);
    ASSERT_EQ(photo->height, c.h);
    // Comparing inside EXPECT_TRUE keeps the pixel bytes out of the failure message.
    EXPECT_TRUE(photo->pixels == expected->pixels) << c.w << "x" << c.h << " at " << c.anchor;
  }
}

// A photo made ahead is only handed to the render asking exactly for it: another size, anchor
// or file gets its own picture, and the one made ahead is still the right picture after them.
TEST(PhotoBackground, MadeAheadOnlyForTheSameAsk) {
  const auto file = write_photo_jpeg("ahead.jpg", 4);
  auto expected = [&](const std::filesystem::path& f, std::uint32_t w, std::uint32_t h,
                      float anchor) {
    DecodeOptions options;
    options.min_width = w;
    options.min_height = h;
    return fit_cover(decode_image_file(f, options).value(), w, h, anchor).value().pixels;
  };
  prefetch_photo_background(file, 64, 36, 0.25f);
  // Each ask differs from the prefetched one in a single value: anchor, height, then width. The
  // PNG after them differs only in the file.
  for (auto [w, h, anchor] : {std::tuple{64u, 36u, 0.75f}, {64u, 40u, 0.25f}, {60u, 36u, 0.25f}}) {
    auto other = load_photo_background(file, w, h, anchor);
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->pixels == expected(file, w, h, anchor)) << w << "x" << h << " " << anchor;
  }
  auto png = load_photo_background(kFixture, 64, 36, 0.25f);
  ASSERT_TRUE(png);
  EXPECT_TRUE(png->pixels == expected(kFixture, 64, 36, 0.25f));
  // The second round checks that the picture is still right after the first may have used up the
  // one made ahead.
  for (int twice = 0; twice < 2; ++twice) {
    auto same = load_photo_background(file, 64, 36, 0.25f);
    ASSERT_TRUE(same);
    EXPECT_TRUE(same->pixels == expected(file, 64, 36, 0.25f));
  }
}

TEST(PhotoBackground, MissingFileAndWrongExtension) {
  auto missing = load_photo_background("/nonexistent/a.jpg", 100, 100, 0.5f);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().full(), "open /nonexistent/a.jpg: " + errno_text(ENOENT));

  const auto dir = std::filesystem::path(VT_TEST_OUTPUT_DIR) / "background";
  std::filesystem::create_directories(dir);
  const auto renamed = dir / "photo.txt";
  // The bytes are those of the fixture that loads above, so only the .txt name can cause the
  // refusal. Overwriting lets the test run again in the same output folder, where copy_file would
  // otherwise throw.
  std::filesystem::copy_file(kFixture, renamed, std::filesystem::copy_options::overwrite_existing);
  EXPECT_FALSE(load_photo_background(renamed, 100, 100, 0.5f));
}

}  // namespace
}  // namespace vt
