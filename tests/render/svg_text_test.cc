/*
 * Checks, string for string, what the SVG text writers produce: numbers at a given precision,
 * escaped text, shape and text elements, and the opening and closing of a layer. The writers
 * append to a string that the caller owns, so the tests clear it between elements or let two
 * elements run together. Number formatting and escaping come first because the element
 * expectations rest on both. A changed digit, blank or attribute order fails here even where the
 * drawing would look the same.
 */
#include "render/svg_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vt {
namespace {

TEST(NumberFormat, EveryFormatOfTheWriters) {
  struct Case {
    // Held as a double so that 0.125 and 1.005 arrive in full precision; float entries widen
    // exactly and bring their own rounding error along.
    double value;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      // element coordinates, sizes, radii, stroke widths, font sizes
      {10, 2, "10.00"},
      {-0.504, 2, "-0.50"},
      {0.125, 2, "0.12"},  // an exact tie rounds to even, as printf does
      {1.005, 2, "1.00"},  // 1.005 is stored just below the tie
      // full-canvas rectangles and gradient geometry
      {1612.8, 1, "1612.8"},
      {-1612.8, 1, "-1612.8"},
      // text fill-opacity, white-with-alpha, letter spacing
      {0.68f, 3, "0.680"},
      {-0.006f * 84.0f, 3, "-0.504"},
      // gradient stop opacities
      {0.34 * 0.62, 4, "0.2108"},
      // y-scales of gradient transforms
      {620.0 / 900.0, 4, "0.6889"},
      {560.0f / 760.0f, 4, "0.7368"},
      {0.52f * 1080.0f / (0.58f * 1920.0f), 5, "0.50431"},
      // the root group's scale
      {2.0, 6, "2.000000"},
      {1366.0f / 1920.0f, 6, "0.711458"},
      // stop offsets, glow opacities, plain numbers: shortest form of the 32-bit value
      {0.7f, kShortest, "0.7"},
      {0.44f, kShortest, "0.44"},
      {0, kShortest, "0"},
      {84, kShortest, "84"},
      {-0.006f, kShortest, "-0.006"},
      {0.1, kShortest, "0.1"},  // the double 0.1 is taken as the float 0.1
      {1e-5f, kShortest, "0.00001"},
      {100000, kShortest, "100000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_number(c.value, c.decimals), c.text) << c.value << " / " << c.decimals;
  }
}

// Ampersands brought in by a replacement are not escaped a second time.
TEST(EscapeXml, ReplacesTheFiveSpecialsAndKeepsUnicode) {
  EXPECT_EQ(escape_xml("<&>"), "&lt;&amp;&gt;");
  EXPECT_EQ(escape_xml("\"it's\""), "&quot;it&apos;s&quot;");
  EXPECT_EQ(escape_xml("café ★ বাংলা"), "café ★ বাংলা");
}

// The first literal breaks off after \x01 and \x1f because a hex escape swallows the hex digits
// that follow it, and b and f are such digits. U+007F is a control that XML permits, so it stays.
TEST(EscapeXml, DropsCharactersXmlForbids) {
  // Tab, line feed and carriage return stay; other controls, U+FFFE and U+FFFF go.
  EXPECT_EQ(escape_xml(std::string("a\x01"
                                   "b\tc\nd\re\x1f"
                                   "f\x7f",
                                   12)),
            "ab\tc\nd\ref\x7f");
  // The explicit length carries the NUL into the string; a plain literal would end at x.
  EXPECT_EQ(escape_xml(std::string("x\0y", 3)), "xy");
  // U+FFFE, U+FFFF and the permitted U+FFFD share the bytes EF BF, so only the third byte tells
  // them apart.
  EXPECT_EQ(escape_xml("a\xEF\xBF\xBE"
                       "b\xEF\xBF\xBF"
                       "c\xEF\xBF\xBD"),
            "abc\xEF\xBF\xBD");
}

TEST(Writers, ShapesInTheirAttributeOrder) {
  std::string out;
  write_rect(out, 10, 20, 300, 40, 12, "#fff");
  EXPECT_EQ(out,
            R"(<rect x="10.00" y="20.00" width="300.00" height="40.00" rx="12.00" fill="#fff"/>)");
  out.clear();
  write_stroked_rect(out, 1.5f, 2, 3, 4, 0, "#121212", 7);
  EXPECT_EQ(
      out,
      R"(<rect x="1.50" y="2.00" width="3.00" height="4.00" rx="0.00" fill="none" stroke="#121212" stroke-width="7.00"/>)");
  out.clear();
  write_circle(out, 3.5f, 121.7f, 3.5f, "#74C7FF");
  EXPECT_EQ(out, R"(<circle cx="3.50" cy="121.70" r="3.50" fill="#74C7FF"/>)");
  out.clear();
  write_stroked_circle(out, 1, 2, 3, "#fff", 1.25f);
  EXPECT_EQ(
      out,
      R"(<circle cx="1.00" cy="2.00" r="3.00" fill="none" stroke="#fff" stroke-width="1.25"/>)");
  out.clear();
  // The paired arguments are ends, not a length: 480 - 100 gives the width 380, as 30 - 10 gives
  // the vertical line's height 20. The first expected piece needs the delimiter x, since the
  // closing bracket and quote of the colour would end a plain raw string.
  write_hline(out, 100, 480, 50, "rgba(255,255,255,0.13)");
  write_vline(out, 550, 10, 30, "#fff");
  EXPECT_EQ(
      out,
      R"x(<rect x="100.00" y="50.00" width="380.00" height="1.00" rx="0.00" fill="rgba(255,255,255,0.13)"/>)x"
      R"(<rect x="550.00" y="10.00" width="1.00" height="20.00" rx="0.00" fill="#fff"/>)");
}

TEST(Writers, ColourTextCannotLeaveItsAttribute) {
  std::string out;
  write_circle(out, 0, 0, 1, "red\"/><x a=\"");
  EXPECT_EQ(out, R"(<circle cx="0.00" cy="0.00" r="1.00" fill="red&quot;/&gt;&lt;x a=&quot;"/>)");
}

TEST(Writers, FontAttributes) {
  TextStyle style = default_text_style("Inter, Tiro Bangla", 84, 600);
  EXPECT_EQ(write_font_attributes(style),
            R"(font-family="Inter, Tiro Bangla" font-size="84.00" font-weight="600")");
  // Spacing is given in ems and written in pixels: -0.006 * 84 = -0.504. Neither it nor the italic
  // style is written while at its default.
  style.italic = true;
  style.letter_spacing = -0.006f;
  EXPECT_EQ(
      write_font_attributes(style),
      R"(font-family="Inter, Tiro Bangla" font-size="84.00" font-weight="600" font-style="italic" letter-spacing="-0.504")");
  style.italic = false;
  // NaN compares unequal to zero, so it does not pass for the default. Only the attribute's
  // presence is fixed here, not its text.
  style.letter_spacing = std::numeric_limits<float>::quiet_NaN();
  EXPECT_NE(write_font_attributes(style).find("letter-spacing"), std::string::npos);
}

TEST(Writers, TextElementBaselineAndOpacity) {
  std::string out;
  const TextStyle inter = default_text_style("Inter, Tiro Bangla", 100, 400);
  // The baseline lies below the given y by the size times the family's factor: 50 + 100 * 0.364 =
  // 86.40, and for the mono style further down 0 + 12 * 0.375 = 4.50. An opacity of 1 leaves
  // fill-opacity out.
  write_text_element(out, 10, 50, "A<B", TextAnchor::Middle, inter, 1.0f);
  EXPECT_EQ(
      out,
      R"(<text x="10.00" y="86.40" text-anchor="middle" font-family="Inter, Tiro Bangla" font-size="100.00" font-weight="400" fill="#fff">A&lt;B</text>)");
  out.clear();
  TextStyle mono = default_text_style("IBM Plex Mono, Inter", 12, 500);
  mono.fill = "#d6dde8";
  write_text_element(out, 0, 0, "x", TextAnchor::End, mono, 0.68f);
  EXPECT_EQ(
      out,
      R"(<text x="0.00" y="4.50" text-anchor="end" font-family="IBM Plex Mono, Inter" font-size="12.00" font-weight="500" fill="#d6dde8" fill-opacity="0.680">x</text>)");
  out.clear();
  // Empty text appends nothing in either writer, not even an empty element.
  write_text_element(out, 0, 0, "", TextAnchor::Start, mono, 1.0f);
  write_text_raw(out, 0, 0, "", TextAnchor::Start, mono, "fill=\"#000\"");
  EXPECT_EQ(out, "");
  // The raw writer takes y as the baseline itself, so 2 stays 2.00, and the passed attributes
  // stand where the style's fill would.
  write_text_raw(out, 1, 2, "W", TextAnchor::Start, default_text_style("Anton", 10, 400),
                 "fill=\"#000\"");
  EXPECT_EQ(
      out,
      R"(<text x="1.00" y="2.00" text-anchor="start" font-family="Anton" font-size="10.00" font-weight="400" fill="#000">W</text>)");
}

TEST(Writers, BaselineFactorByFamilyStart) {
  struct Case {
    const char* family;
    float k;
  };
  const Case cases[] = {
      {"Inter", 0.364f},
      {"Inter, Tiro Bangla", 0.364f},
      {"Inte", 0.34f},
      {"Sora", 0.34f},
      {"IBM Plex Mono", 0.375f},
      {"Tiro Bangla, Instrument Serif", 0.255f},
      {"Instrument Serif, Tiro Bangla", 0.34f},
      {"Ti", 0.34f},
      {"", 0.34f},
  };
  // The start of the list decides: Tiro Bangla in front gives 0.255, but behind Instrument Serif
  // it has no effect. A cut-off name such as Inte or Ti gets the general 0.34.
  for (const Case& c : cases) EXPECT_EQ(baseline_factor(c.family), c.k) << c.family;
}

TEST(Writers, WhiteAlphaAndLayerRoot) {
  EXPECT_EQ(white_alpha(0.1f), "rgba(255,255,255,0.100)");
  std::string out;
  // Width, height and viewBox are in output pixels while the group scales its content, so at 2 a
  // child placed at 1920 lands at 3840. The root leaves both the group and the svg element open;
  // kLayerEnd has to follow the content.
  write_layer_root(out, 3840, 2160, "<filter/>", 2.0f);
  out += kLayerEnd;
  EXPECT_EQ(
      out,
      R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="3840" height="2160" viewBox="0 0 3840 2160"><defs><filter/></defs><g transform="scale(2.000000)"></g></svg>)svg");
}

}  // namespace
}  // namespace vt
