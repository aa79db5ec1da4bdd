#include "render/effects.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "render/path_mask.h"

namespace vt {
namespace {

RgbaImage filled(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                 std::uint8_t a = 255) {
  RgbaImage img(w, h);
  for (std::size_t i = 0; i < img.pixels.size(); i += 4) {
    img.pixels[i] = r;
    img.pixels[i + 1] = g;
    img.pixels[i + 2] = b;
    img.pixels[i + 3] = a;
  }
  return img;
}

const std::uint8_t* px(const RgbaImage& img, std::uint32_t x, std::uint32_t y) {
  return img.row(y) + x * 4;
}

TEST(RoundedRect, NoAreaGivesNoPath) {
  EXPECT_FALSE(rounded_rect_path(0, 0, 0, 10, 2));
  EXPECT_FALSE(rounded_rect_path(0, 0, 10, -1, 2));
  EXPECT_TRUE(rounded_rect_path(0, 0, 10, 10, 50));  // radius limited to half the side
  EXPECT_FALSE(rasterize_shape_mask(100, 100, 10, 10, 0, 5, 1, 1.0f));
}

TEST(RoundedRect, MaskCoversTheShapeAtScale) {
  // 10 x 6 reference pixels at (2, 3), scale 2: pixels 4..23 by 6..17.
  auto mask = rasterize_shape_mask(40, 30, 2, 3, 10, 6, 0, 2.0f);
  ASSERT_TRUE(mask);
  ASSERT_EQ(mask->pixels.size(), 40u * 30u);
  auto at = [&](int x, int y) { return mask->pixels[y * 40 + x]; };
  EXPECT_EQ(at(4, 6), 255);
  EXPECT_EQ(at(23, 17), 255);
  EXPECT_EQ(at(3, 6), 0);
  EXPECT_EQ(at(24, 10), 0);
  EXPECT_EQ(at(10, 18), 0);
  // Round corners leave the corner pixel partly or wholly uncovered.
  auto round = rasterize_shape_mask(40, 30, 2, 3, 10, 6, 3, 2.0f);
  ASSERT_TRUE(round);
  EXPECT_LT(round->pixels[6 * 40 + 4], 64);
  EXPECT_EQ(round->pixels[12 * 40 + 14], 255);
}

TEST(RoundedRect, ShapeRegionHoldsTheWholeMasksCoverage) {
  // Fractional edges, round corners, a shape cut by the picture's edges and one outside it.
  struct Case {
    float x, y, w, h, r, s;
  };
  const Case cases[] = {{2.3f, 3.1f, 10.2f, 6.7f, 2.5f, 1.37f},
                        {-4.5f, 20.2f, 30, 40, 6, 1.0f},
                        {30, -2, 50, 9, 0, 0.75f},
                        {100, 100, 5, 5, 1, 1.0f}};
  for (const Case& c : cases) {
    const auto whole = rasterize_shape_mask(40, 30, c.x, c.y, c.w, c.h, c.r, c.s);
    const auto part = rasterize_shape_region(40, 30, c.x, c.y, c.w, c.h, c.r, c.s);
    ASSERT_TRUE(whole && part);
    GreyImage placed(40, 30);
    for (std::uint32_t y = 0; y < part->mask.height; ++y) {
      std::copy_n(part->mask.pixels.data() + y * part->mask.width, part->mask.width,
                  placed.pixels.data() + (part->y + y) * 40 + part->x);
    }
    EXPECT_EQ(placed.pixels, whole->pixels) << "shape at " << c.x << "," << c.y;
  }
  EXPECT_FALSE(rasterize_shape_region(40, 30, 1, 1, 0, 5, 0, 1.0f));
}

TEST(PathMask, ATallMaskFilledInBandsEqualsOneFilledStripByStrip) {
  // A tall mask is filled in row bands on several threads; strips small enough for one pass
  // must give the same rows. Curves, a slanted edge and a crossing contour cross the bands.
  MaskPath path;
  path.move_to(40.3f, 15.7f);
  path.cubic_to(900.0f, -80.0f, 760.5f, 1200.2f, 610.0f, 2480.9f);
  path.line_to(25.25f, 1900.5f);
  path.cubic_to(700.0f, 1400.0f, -300.0f, 700.0f, 800.0f, 300.0f);
  path.line_to(12.0f, 900.0f);
  constexpr std::uint32_t kW = 820, kH = 2500, kStrip = 37;
  GreyImage whole(kW, kH);
  fill_path_mask(whole, path);
  GreyImage stitched(kW, kH);
  for (std::uint32_t y = 0; y < kH; y += kStrip) {
    GreyImage strip(kW, std::min(kStrip, kH - y));
    fill_path_mask(strip, path, 0, static_cast<std::int32_t>(y));
    std::copy(strip.pixels.begin(), strip.pixels.end(), stitched.pixels.begin() + y * kW);
  }
  EXPECT_TRUE(whole.pixels == stitched.pixels);
  EXPECT_GT(std::count(whole.pixels.begin(), whole.pixels.end(), std::uint8_t{255}), 100000);
}

TEST(ShadowGrid, FactorAndGridSigma) {
  struct Case {
    float sigma;
    ShadowGrid grid;
  };
  const Case cases[] = {
      {2.0f, {1, 2.0f}},    {1.0f, {1, 1.0f}},   {0.3f, {1, 0.0f}},
      {45.0f, {8, 5.625f}}, {11.0f, {4, 2.75f}}, {0.0f, {1, 0.0f}},
  };
  for (const Case& c : cases) EXPECT_EQ(shadow_grid(c.sigma), c.grid) << c.sigma;
}

TEST(AlphaShadow, NothingToDrawChangesNothing) {
  const RgbaImage original = filled(64, 48, 200, 150, 100);
  GreyImage empty(64, 48);
  GreyImage wrong(10, 10);
  std::fill(wrong.pixels.begin(), wrong.pixels.end(), 255);
  auto square = rasterize_shape_mask(64, 48, 20, 20, 10, 10, 0, 1.0f);
  ASSERT_TRUE(square);
  RgbaImage img = original;
  draw_alpha_shadow(img, empty, 0, 4, 1.0f);
  draw_alpha_shadow(img, *square, 0, 4, 0.0f);
  draw_alpha_shadow(img, *square, 0, 4, -1.0f);
  draw_alpha_shadow(img, wrong, 0, 4, 1.0f);
  EXPECT_EQ(img.pixels, original.pixels);
}

TEST(AlphaShadow, EveryPixelDarkensTheSameWhereverItsShapeLies) {
  // Shadow pixels are drawn several at a time from the region's left edge, the region's last
  // columns one at a time. The same shape at other columns, cut by the picture's left or right
  // edge or not, puts each of its pixels in another group or in the last columns: over the same
  // bytes (counted from the shape), with no blur, every pixel must darken the same.
  constexpr std::uint32_t kW = 97, kH = 40, kMaskW = 23;
  GreyImage mask(kMaskW, 17);
  for (std::uint32_t i = 0; i < mask.pixels.size(); ++i)
    mask.pixels[i] = static_cast<std::uint8_t>(255 - i % 7 * 36);
  for (const float dy : {0.0f, 1.5f, 2.25f}) {
    auto shadowed = [&](std::uint32_t at) {
      RgbaImage img(kW, kH);
      for (std::uint32_t y = 0; y < kH; ++y) {
        for (std::uint32_t x = 0; x < kW; ++x) {
          for (std::uint32_t c = 0; c < 4; ++c) {
            img.row(y)[x * 4 + c] = static_cast<std::uint8_t>((x + 200 - at) * 37 + y * 101 + c * 59);
          }
        }
      }
      draw_alpha_shadow_at(img, mask, at, 12, dy, 0.3f, 0.8f);
      return img;
    };
    const RgbaImage first = shadowed(1);
    for (const std::uint32_t at : {2u, 3u, 40u, 41u, 42u, 43u, kW - kMaskW - 1, kW - kMaskW}) {
      const RgbaImage other = shadowed(at);
      for (std::uint32_t y = 0; y < kH; ++y) {
        ASSERT_TRUE(std::equal(first.row(y) + 4, first.row(y) + 4 + kMaskW * 4,
                               other.row(y) + at * 4))
            << "dy " << dy << ", shape at " << at << ", row " << y;
      }
    }
  }
}

TEST(AlphaShadow, DarkensUnderTheMaskAndKeepsAlpha) {
  auto square = rasterize_shape_mask(64, 48, 16, 12, 24, 20, 0, 1.0f);
  ASSERT_TRUE(square);
  RgbaImage img = filled(64, 48, 200, 150, 100);
  draw_alpha_shadow(img, *square, 0, 0.3f, 0.5f);
  // Deep inside: half as bright; far outside: untouched.
  EXPECT_EQ(px(img, 28, 22)[0], 100);
  EXPECT_EQ(px(img, 28, 22)[1], 75);
  EXPECT_EQ(px(img, 28, 22)[3], 255);
  EXPECT_EQ(px(img, 2, 2)[0], 200);

  // Moved down by 10: the row just above the square stays, rows inside the moved square darken.
  RgbaImage moved = filled(64, 48, 200, 150, 100);
  draw_alpha_shadow(moved, *square, 10, 0.3f, 1.0f);
  EXPECT_EQ(px(moved, 28, 14)[0], 200);
  EXPECT_EQ(px(moved, 28, 30)[0], 0);
}

TEST(AlphaShadow, OpacityAboveOneActsAsOne) {
  auto square = rasterize_shape_mask(64, 48, 16, 12, 24, 20, 4, 1.0f);
  ASSERT_TRUE(square);
  RgbaImage one = filled(64, 48, 200, 150, 100);
  RgbaImage more = one;
  draw_alpha_shadow(one, *square, 2, 6, 1.0f);
  draw_alpha_shadow(more, *square, 2, 6, 3.0f);
  EXPECT_EQ(one.pixels, more.pixels);
}

TEST(AlphaShadow, WideBlurReachesPastTheShape) {
  auto square = rasterize_shape_mask(400, 300, 150, 100, 100, 100, 0, 1.0f);
  ASSERT_TRUE(square);
  RgbaImage img = filled(400, 300, 255, 255, 255);
  draw_alpha_shadow(img, *square, 0, 45, 0.5f);
  EXPECT_LT(px(img, 140, 150)[0], 255);  // outside the shape, inside the blur
  EXPECT_EQ(px(img, 5, 5)[0], 255);      // beyond the padding
  EXPECT_GT(px(img, 200, 150)[0], 127);  // a blurred edge is never darker than the full shadow
}

TEST(AlphaShadow, AMaskOfPartOfThePictureDrawsAsTheWholeMaskWould) {
  // A blob of partial coverage placed at several spots, with blurs down-sampled by 1, 3 and 8,
  // offsets up and down, and masks touching the picture's edges.
  constexpr std::uint32_t W = 97, H = 71, MW = 23, MH = 17;
  GreyImage part(MW, MH);
  for (std::uint32_t y = 2; y < MH - 3; ++y) {
    for (std::uint32_t x = 3; x < MW - 2; ++x) part.pixels[y * MW + x] = (x * 37 + y * 11) % 256;
  }
  const std::pair<std::uint32_t, std::uint32_t> spots[] = {{0, 0}, {40, 30}, {W - MW, H - MH}};
  const float sigmas[] = {2.0f, 9.0f, 30.0f};
  const float offsets[] = {0.0f, 7.5f, -4.0f};
  for (const auto& [mx, my] : spots) {
    GreyImage whole(W, H);
    for (std::uint32_t y = 0; y < MH; ++y) {
      std::copy_n(part.pixels.data() + y * MW, MW, whole.pixels.data() + (my + y) * W + mx);
    }
    for (const float sigma : sigmas) {
      for (const float dy : offsets) {
        RgbaImage expected = filled(W, H, 200, 150, 100);
        RgbaImage got = expected;
        draw_alpha_shadow(expected, whole, dy, sigma, 0.8f);
        draw_alpha_shadow_at(got, part, mx, my, dy, sigma, 0.8f);
        EXPECT_EQ(got.pixels, expected.pixels)
            << "mask at " << mx << "," << my << " sigma " << sigma << " dy " << dy;
      }
    }
  }
  // A mask reaching past the picture draws nothing.
  RgbaImage img = filled(W, H, 200, 150, 100);
  const RgbaImage before = img;
  draw_alpha_shadow_at(img, part, W - MW + 1, 0, 0, 2, 1);
  EXPECT_EQ(img.pixels, before.pixels);
}

TEST(Frost, BlursInsideTheRoundedRectOnly) {
  // Vertical stripes two pixels wide.
  RgbaImage img(200, 120);
  for (std::uint32_t y = 0; y < 120; ++y) {
    for (std::uint32_t x = 0; x < 200; ++x) {
      std::uint8_t* p = img.row(y) + x * 4;
      p[0] = p[1] = p[2] = (x / 2) % 2 ? 255 : 0;
      p[3] = 255;
    }
  }
  const RgbaImage original = img;
  frost_panel(img, GlassPanel{50, 30, 100, 60, 10, 1.0f}, 1.0f);
  // Inside: the stripes are smoothed towards grey; outside: unchanged; the corner stays sharp.
  const int mid = px(img, 100, 60)[0];
  EXPECT_GT(mid, 60);
  EXPECT_LT(mid, 200);
  EXPECT_EQ(px(img, 48, 60)[0], px(original, 48, 60)[0]);
  EXPECT_EQ(px(img, 100, 28)[0], px(original, 100, 28)[0]);
  EXPECT_EQ(px(img, 50, 30)[0], px(original, 50, 30)[0]);
  // Saturation exactly 1 leaves grey grey.
  for (std::uint32_t y = 30; y < 90; ++y) {
    for (std::uint32_t x = 50; x < 150; ++x) {
      const std::uint8_t* p = px(img, x, y);
      ASSERT_EQ(p[0], p[1]);
      ASSERT_EQ(p[1], p[2]);
    }
  }
}

TEST(Frost, PanelOutsideThePictureIsSkipped) {
  RgbaImage img = filled(100, 80, 10, 200, 30);
  const RgbaImage original = img;
  frost_panel(img, GlassPanel{500, 500, 100, 60, 10, 1.25f}, 1.0f);
  frost_panel(img, GlassPanel{-900, 0, 100, 60, 10, 1.25f}, 1.0f);
  EXPECT_EQ(img.pixels, original.pixels);
}

TEST(Frost, ResaturationKeepsPremultipliedPixelsValid) {
  // Half-transparent, strongly coloured premultiplied pixels: boosting saturation must not push
  // a channel above the alpha.
  RgbaImage img(120, 80);
  for (std::uint32_t y = 0; y < 80; ++y) {
    for (std::uint32_t x = 0; x < 120; ++x) {
      std::uint8_t* p = img.row(y) + x * 4;
      p[0] = x % 2 ? 120 : 20;
      p[1] = 10;
      p[2] = y % 2 ? 60 : 5;
      p[3] = 128;
    }
  }
  frost_panel(img, GlassPanel{10, 10, 100, 60, 8, 2.5f}, 1.0f);
  for (std::size_t i = 0; i < img.pixels.size(); i += 4) {
    ASSERT_LE(img.pixels[i], img.pixels[i + 3]);
    ASSERT_LE(img.pixels[i + 1], img.pixels[i + 3]);
    ASSERT_LE(img.pixels[i + 2], img.pixels[i + 3]);
  }
}

TEST(Grain, TileFirstValuesAndRange) {
  const std::vector<float> tile = build_grain_tile();
  ASSERT_EQ(tile.size(), 65536u);
  EXPECT_FLOAT_EQ(tile[0], 0.42036891f);
  EXPECT_FLOAT_EQ(tile[1], 0.652292013f);
  EXPECT_FLOAT_EQ(tile[2], 0.470007628f);
  EXPECT_FLOAT_EQ(tile[3], 0.29493016f);
  EXPECT_FLOAT_EQ(tile[256], 0.315269232f);
  EXPECT_FLOAT_EQ(tile[65535], 0.520168483f);
  EXPECT_TRUE(std::all_of(tile.begin(), tile.end(), [](float v) { return v >= 0 && v <= 1; }));
  EXPECT_EQ(&grain_tile(), &grain_tile());
  EXPECT_EQ(grain_tile(), tile);
}

TEST(Grain, LightenNeverDarkensAndDarkenNeverLightens) {
  RgbaImage img(300, 260);
  for (std::size_t i = 0; i < img.pixels.size(); i += 4) {
    img.pixels[i] = static_cast<std::uint8_t>(i / 4 % 256);
    img.pixels[i + 1] = static_cast<std::uint8_t>(255 - i / 4 % 256);
    img.pixels[i + 2] = 0;
    img.pixels[i + 3] = 255;
  }
  RgbaImage light = img;
  RgbaImage dark = img;
  apply_grain(light, kGrainLighten);
  apply_grain(dark, kGrainDarken);
  bool changed = false;
  for (std::size_t i = 0; i < img.pixels.size(); ++i) {
    ASSERT_GE(light.pixels[i], img.pixels[i]);
    ASSERT_LE(dark.pixels[i], img.pixels[i]);
    changed |= light.pixels[i] != img.pixels[i];
    if (i % 4 == 2) {
      ASSERT_EQ(dark.pixels[i], 0);  // black stays black
    }
    if (i % 4 == 3) {
      ASSERT_EQ(light.pixels[i], 255);
    }
  }
  EXPECT_TRUE(changed);
  RgbaImage none = img;
  apply_grain(none, kGrainNone);
  EXPECT_EQ(none.pixels, img.pixels);
}

}  // namespace
}  // namespace vt
