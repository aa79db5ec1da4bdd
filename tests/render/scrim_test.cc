/*
 * Compares what write_scrim returns for a template kind, region luminances, a shadow mode and a
 * canvas size: an SVG fragment of dark shades and two opacities, for text shadows and panel tint.
 * The fragment is text, with gradients in defs followed by the rectangles that use them, and
 * several tests pin it byte for byte, so a change in number format, stop order or id numbering
 * fails them. Others search for single pieces, where only the values matter.
 */
#include "render/scrim.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

// The brightest input, 1 in all five regions. The flat layer then reads 0.1200 for template B,
// where the tests at the default luminances expect 0.0300.
constexpr RegionLuminances kWhite{1, 1, 1, 1, 1};

TEST(Scrim, GeneratedBackgroundTemplateALandscape) {
  const Scrim s = write_scrim(0, 0.38f, kDefaultLuminances, Shadow::Auto, 1920, 1080);
  // The shade is a circle squeezed about its own centre: r is 1113.6 (0.58 of the width), and the
  // scale of 0.50431 makes it 561.6 high (0.52 of the height). The linear gradient runs from y1=1
  // to y2=0, so its offset 0 lies at the bottom edge and the shade fades upwards. The last
  // rectangle is a flat layer over the whole canvas.
  EXPECT_EQ(
      s.svg,
      R"svg(<defs><radialGradient id="sh1" gradientUnits="userSpaceOnUse" cx="480.0" cy="928.8" r="1113.6" gradientTransform="translate(480.0 928.8) scale(1 0.50431) translate(-480.0 -928.8)">)svg"
      R"svg(<stop offset="0" stop-color="#000" stop-opacity="0.3400"/><stop offset="0.44" stop-color="#000" stop-opacity="0.2108"/><stop offset="0.78" stop-color="#000" stop-opacity="0.0000"/></radialGradient>)svg"
      R"svg(<linearGradient id="lg1" x1="0" y1="1" x2="0" y2="0"><stop offset="0" stop-color="#000" stop-opacity="0.1428"/><stop offset="0.34" stop-color="#000" stop-opacity="0.0000"/></linearGradient>)svg"
      R"svg(<radialGradient id="sh2" gradientUnits="userSpaceOnUse" cx="960.0" cy="486.0" r="2304.0" gradientTransform="translate(960.0 486.0) scale(1 0.49219) translate(-960.0 -486.0)">)svg"
      R"svg(<stop offset="0.55" stop-color="#000" stop-opacity="0.0000"/><stop offset="1" stop-color="#000" stop-opacity="0.2800"/></radialGradient></defs>)svg"
      R"svg(<rect width="1920.0" height="1080.0" fill="url(#sh1)"/><rect width="1920.0" height="1080.0" fill="url(#lg1)"/><rect width="1920.0" height="1080.0" fill="url(#sh2)"/>)svg"
      R"svg(<rect width="1920.0" height="1080.0" fill="#000" fill-opacity="0.0300"/>)svg");
  EXPECT_FLOAT_EQ(s.text_shadow_opacity, 0.5144f);
  EXPECT_FLOAT_EQ(s.panel_tint_opacity, 0.435f);
}

TEST(Scrim, SoftModeHalvesEveryStop) {
  const Scrim s = write_scrim(0, 0.38f, kDefaultLuminances, Shadow::Soft, 1920, 1080);
  // The pieces are half the values of the Auto test with the same arguments: 0.3400 becomes 0.1700
  // and 0.0300 becomes 0.0150. The search does not tell which element holds a piece.
  for (const char* part :
       {R"(stop-opacity="0.1700")", R"(stop-opacity="0.1054")", R"(stop-opacity="0.0714")",
        R"(stop-opacity="0.1400")", R"(fill-opacity="0.0150")"}) {
    EXPECT_NE(s.svg.find(part), std::string::npos) << part;
  }
  // These two are not halved: 0.5144 x 0.7 = 0.36008 and 0.435 x 0.82 = 0.3567.
  EXPECT_FLOAT_EQ(s.text_shadow_opacity, 0.36008f);
  EXPECT_FLOAT_EQ(s.panel_tint_opacity, 0.3567f);
}

TEST(Scrim, WhitePhotoTemplateB) {
  // Here the centre's height agrees with the second argument, 0.38 x 1080 = 410.4, whereas
  // template A puts it at 928.8 for the same argument. The bottom gradient has four stops instead
  // of two, falling from 0.8400 to 0 at 0.47 of the height.
  const Scrim s = write_scrim(2, 0.38f, kWhite, Shadow::Auto, 1920, 1080);
  EXPECT_EQ(
      s.svg,
      R"svg(<defs><radialGradient id="sh1" gradientUnits="userSpaceOnUse" cx="960.0" cy="410.4" r="998.4" gradientTransform="translate(960.0 410.4) scale(1 0.38942) translate(-960.0 -410.4)">)svg"
      R"svg(<stop offset="0" stop-color="#000" stop-opacity="0.6600"/><stop offset="0.5" stop-color="#000" stop-opacity="0.3630"/><stop offset="0.84" stop-color="#000" stop-opacity="0.0000"/></radialGradient>)svg"
      R"svg(<linearGradient id="lg1" x1="0" y1="1" x2="0" y2="0"><stop offset="0" stop-color="#000" stop-opacity="0.8400"/><stop offset="0.17" stop-color="#000" stop-opacity="0.7224"/>)svg"
      R"svg(<stop offset="0.34" stop-color="#000" stop-opacity="0.2520"/><stop offset="0.47" stop-color="#000" stop-opacity="0.0000"/></linearGradient>)svg"
      R"svg(<radialGradient id="sh2" gradientUnits="userSpaceOnUse" cx="960.0" cy="486.0" r="2304.0" gradientTransform="translate(960.0 486.0) scale(1 0.49219) translate(-960.0 -486.0)">)svg"
      R"svg(<stop offset="0.55" stop-color="#000" stop-opacity="0.0000"/><stop offset="1" stop-color="#000" stop-opacity="0.2800"/></radialGradient></defs>)svg"
      R"svg(<rect width="1920.0" height="1080.0" fill="url(#sh1)"/><rect width="1920.0" height="1080.0" fill="url(#lg1)"/><rect width="1920.0" height="1080.0" fill="url(#sh2)"/>)svg"
      R"svg(<rect width="1920.0" height="1080.0" fill="#000" fill-opacity="0.1200"/>)svg");
  EXPECT_FLOAT_EQ(s.text_shadow_opacity, 0.8f);
  EXPECT_FLOAT_EQ(s.panel_tint_opacity, 0.64f);
}

TEST(Scrim, PortraitAndQuoteOnlyShades) {
  // With the sides swapped, r follows the width of 1080 (0.96 x 1080 = 1036.8) and the centre sits
  // at 0.17 of the height of 1920.
  const Scrim portrait = write_scrim(1, 0.38f, kDefaultLuminances, Shadow::Auto, 1080, 1920);
  EXPECT_TRUE(portrait.svg.starts_with(
      R"svg(<defs><radialGradient id="sh1" gradientUnits="userSpaceOnUse" cx="540.0" cy="326.4" r="1036.8" gradientTransform="translate(540.0 326.4) scale(1 0.48148) translate(-540.0 -326.4)"><stop offset="0")svg"));
  EXPECT_NE(portrait.svg.find(R"(<stop offset="0.5" stop-color="#000" stop-opacity="0.1430"/>)"),
            std::string::npos);
  const Scrim quote = write_scrim(4, 0.38f, kDefaultLuminances, Shadow::Auto, 1920, 1080);
  EXPECT_NE(quote.svg.find(R"(cx="1536.0" cy="669.6" r="1113.6")"), std::string::npos);
  EXPECT_NE(quote.svg.find(R"(<stop offset="0.46" stop-color="#000" stop-opacity="0.2400"/>)"),
            std::string::npos);
  // Both kinds have their own shade as sh1 and the vignette as sh2, with no gradient rising from
  // the bottom.
  for (const Scrim* s : {&portrait, &quote}) {
    EXPECT_NE(s->svg.find("id=\"sh2\""), std::string::npos);
    EXPECT_EQ(s->svg.find("linearGradient"), std::string::npos);
  }
}

TEST(Scrim, TerminalAndPosterHaveOnlyVignetteAndFlat) {
  // Ids are numbered in the order of writing, so without a shade before it the vignette becomes
  // sh1.
  const std::string expected =
      R"svg(<defs><radialGradient id="sh1" gradientUnits="userSpaceOnUse" cx="960.0" cy="486.0" r="2304.0" gradientTransform="translate(960.0 486.0) scale(1 0.49219) translate(-960.0 -486.0)">)svg"
      R"svg(<stop offset="0.55" stop-color="#000" stop-opacity="0.0000"/><stop offset="1" stop-color="#000" stop-opacity="0.2800"/></radialGradient></defs>)svg"
      R"svg(<rect width="1920.0" height="1080.0" fill="url(#sh1)"/><rect width="1920.0" height="1080.0" fill="#000" fill-opacity="0.0300"/>)svg";
  const Scrim term = write_scrim(3, 0.38f, kDefaultLuminances, Shadow::Auto, 1920, 1080);
  const Scrim poster = write_scrim(5, 0.38f, kDefaultLuminances, Shadow::Auto, 1920, 1080);
  EXPECT_EQ(term.svg, expected);
  EXPECT_EQ(poster.svg, expected);
  EXPECT_FLOAT_EQ(term.panel_tint_opacity, 0.56f);  // the terminal's own panel rule
  EXPECT_FLOAT_EQ(poster.panel_tint_opacity, 0.435f);
}

TEST(Scrim, ShadowOffWritesNothing) {
  // Off must hold for all the kinds tested above, even on white. The panel tint stays at 0.16
  // instead of falling to 0, and is the same for kind 3, which has its own value under Auto.
  for (std::uint8_t kind = 0; kind <= 5; ++kind) {
    const Scrim s = write_scrim(kind, 0.38f, kWhite, Shadow::Off, 1920, 1080);
    EXPECT_EQ(s.svg, "");
    EXPECT_EQ(s.text_shadow_opacity, 0.0f);
    EXPECT_FLOAT_EQ(s.panel_tint_opacity, 0.16f);
  }
}

}  // namespace
}  // namespace vt
