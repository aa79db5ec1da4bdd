// The font database over the resources fonts, and measuring with the real fonts: measured and
// drawn widths agree with each other and with HarfBuzz.
#include <gtest/gtest.h>
#include <hb.h>

#include <cstdlib>
#include <filesystem>

#include "render/svg/svg_document.h"
#include "render/text/font_context.h"
#include "render/text/text_shaper.h"

namespace vt {
namespace {

// An empty VT_RESOURCES counts as unset, so the path compiled in as VT_SOURCE_RESOURCES is used
// for both.
std::filesystem::path fonts_dir() {
  const char* r = std::getenv("VT_RESOURCES");
  return std::filesystem::path(r && *r ? r : VT_SOURCE_RESOURCES) / "fonts";
}

const FontContext& fonts() {
  // Loaded on the first call and then shared by the tests of this process, so the font files are
  // read once for them.
  static const FontContext ctx = load_font_database(fonts_dir());
  return ctx;
}

const FontDatabase& db() { return *fonts().db(); }

// A null face becomes a readable name, so a failed match shows up as a text difference instead of
// a crash.
std::string first_family(const FontFace* f) { return f ? f->families.front() : "(none)"; }

TEST(FontDatabase, LoadsTheShippedFamiliesAndResolvesNames) {
  EXPECT_EQ(db().faces().size(), 15u);
  struct Case {
    const char* name;
    int weight;
    const char* family;
    // Weight of the face that is found, which may differ from the one asked for: 650 gives 700,
    // 300 gives Inter's 400, and 900 gives Anek Bangla's 800. A weight within the name wins over
    // the number, so IBM Plex Mono Medium at 400 gives 500.
    int face_weight;
  } cases[] = {
      {"Inter", 400, "Inter", 400},
      {"inter", 650, "Inter", 700},
      {"Inter", 300, "Inter", 400},
      {"IBM Plex Mono Medium", 400, "IBM Plex Mono", 500},
      {"IBM Plex Mono SemiBold", 400, "IBM Plex Mono", 600},
      {"'Sora'", 400, "Sora", 600},
      {"serif", 400, "Instrument Serif", 400},
      {"sans-serif", 600, "Inter", 600},
      {"monospace", 500, "IBM Plex Mono", 500},
      {"Anek Bangla", 400, "Anek Bangla", 600},
      {"Anek Bangla", 900, "Anek Bangla", 800},
  };
  for (const Case& c : cases) {
    const FontFace* f = db().match_family(c.name, c.weight, false);
    // Has to stop the test on null, as the weight is read through the pointer below.
    ASSERT_NE(f, nullptr) << c.name;
    EXPECT_EQ(first_family(f), c.family) << c.name;
    EXPECT_EQ(f->weight, c.face_weight) << c.name << " " << c.weight;
  }
  // An unknown name gives null, not a default face; the step to the default family belongs to
  // shaping.
  EXPECT_EQ(db().match_family("Comic Sans MS", 400, false), nullptr);
}

TEST(FontDatabase, MissingFolderHasNoFontsAndMeasuresZero) {
  // A folder that does not exist is no error: the context is usable, and text without a face to
  // shape it measures 0.
  const FontContext none = load_font_database("/nonexistent/fonts");
  EXPECT_TRUE(none.db()->faces().empty());
  EXPECT_EQ(measure_text(none, "Hello", default_text_style("Inter", 24, 400)), 0.0f);
}

// The face each character of the text was drawn with.
std::vector<std::string> faces_of(std::string_view text, std::string_view families, int weight) {
  const ShapedText s =
      shape_text(db(), kDefaultFamily, FontRequest{families, weight, false}, 40, 0, text);
  std::vector<std::string> out;
  // One entry per glyph. Glyph 0 is the font's missing-character glyph, so the suffix tells a face
  // that has the character from one that was merely used for it.
  for (const ShapedGlyph& g : s.glyphs)
    out.push_back(first_family(g.face) + (g.glyph == 0 ? " (missing)" : ""));
  return out;
}

TEST(FontDatabase, FallsBackPerCharacter) {
  using V = std::vector<std::string>;
  // The list names only the mono family, yet the star and the circle are found in Inter, while the
  // letter before them keeps its own face.
  EXPECT_EQ(faces_of("a\u2605\u25cf", "IBM Plex Mono", 400),
            (V{"IBM Plex Mono", "Inter", "Inter"}));
  EXPECT_EQ(faces_of("\u0986\u09ae", "Inter, Tiro Bangla", 400), (V{"Tiro Bangla", "Tiro Bangla"}));
  // Bengali without a Bangla family in the list still finds one.
  for (const std::string& f : faces_of("\u0986", "Inter", 400))
    EXPECT_NE(f.find("Bangla"), std::string::npos);
  // The other families are tried in name order, so it is the first Bangla one by name.
  EXPECT_EQ(faces_of("\u0986", "Inter", 400), (V{"Anek Bangla"}));
  // A blank between two fallback glyphs takes their face.
  EXPECT_EQ(faces_of("\u25cf \u25cf", "IBM Plex Mono", 400), (V{"Inter", "Inter", "Inter"}));
  // A family that does not exist falls to the next one, then to the default.
  EXPECT_EQ(faces_of("x", "Nope, Sora", 600), (V{"Sora"}));
  EXPECT_EQ(faces_of("x", "Nope", 400), (V{"Inter"}));
}

// HarfBuzz alone on the font file at 100 px, positions in 16.16 fixed point.
double harfbuzz_advance(const std::filesystem::path& file, std::string_view text) {
  hb_blob_t* blob = hb_blob_create_from_file(file.c_str());
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  // With this scale one pixel is 65536 units, so dividing the advances by 65536.0 gives pixels at
  // size 100.
  hb_font_set_scale(font, 100 << 16, 100 << 16);
  hb_buffer_t* buf = hb_buffer_create();
  hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), 0, -1);
  // Shaping needs a script and a direction, which are taken from the text; the Bengali case
  // depends on this.
  hb_buffer_guess_segment_properties(buf);
  hb_shape(font, buf, nullptr, 0);
  unsigned n = 0;
  // The array belongs to the buffer, so it has to be summed before the buffer is destroyed.
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  double sum = 0;
  for (unsigned i = 0; i < n; ++i) sum += pos[i].x_advance / 65536.0;
  // Gives up the references created above, dependants first: font, then face, then blob.
  hb_buffer_destroy(buf);
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return sum;
}

TEST(Measuring, AgreesWithHarfBuzzAndWithTheDrawnLayoutBox) {
  struct Case {
    const char* family;
    int weight;
    const char* file;
    const char* text;
  } cases[] = {
      {"Inter", 600, "Inter/Inter_600SemiBold.ttf", "The best way out is always through."},
      {"IBM Plex Mono", 400, "IBMPlexMono/IBMPlexMono_400Regular.ttf", "26 Nov 2026"},
      {"Instrument Serif", 400, "InstrumentSerif/InstrumentSerif_400Regular.ttf",
       "Quote \u201cAVA\u201d"},
      {"Tiro Bangla", 400, "TiroBangla/TiroBangla_400Regular.ttf",
       "\u0986\u09ae\u09be\u09b0 \u09b8\u09cb\u09a8\u09be\u09b0"},
      {"Anton", 400, "Anton/Anton_400Regular.ttf", "POWER of WORDS"},
  };
  for (const Case& c : cases) {
    // Size 100 matches the scale in harfbuzz_advance, so both widths are in the same pixels.
    const TextStyle style = default_text_style(c.family, 100, static_cast<std::uint16_t>(c.weight));
    const float measured = measure_text(fonts(), c.text, style);
    EXPECT_NEAR(measured, harfbuzz_advance(fonts_dir() / c.file, c.text), 0.05) << c.text;

    // The layout box of the same element in a drawn layer.
    std::string doc = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1920\" height=\"1080\">";
    // open_text leaves the start tag unfinished, which lets the id be added before close_text ends
    // the tag and writes the text.
    svg_detail::open_text(doc, 300, 400, TextAnchor::End, style);
    doc += " id=\"t\"";
    svg_detail::close_text(doc, c.text);
    doc += "</svg>";
    SvgParseOptions options;
    options.fonts = fonts().db();
    auto parsed = SvgDocument::parse(doc, options);
    ASSERT_TRUE(parsed) << parsed.error().full();
    const auto box = parsed->bounding_box("t");
    ASSERT_TRUE(box);
    // Compared exactly, unlike the HarfBuzz width: a measured width must be the very one the drawn
    // layout uses.
    EXPECT_EQ(box->box.width, measured) << c.text;
    // Anchoring at the end puts the right edge on x = 300, whatever the width.
    EXPECT_NEAR(box->box.right(), 300, 1e-3) << c.text;
  }
}

TEST(Measuring, EscapedCharactersMeasureAsDrawn) {
  const TextStyle style = default_text_style("Inter", 40, 400);
  const float escaped = measure_text(fonts(), "a<b & \"c\" 'd'>", style);
  // The same letters with only blanks around them: if the specials were dropped, the escaped text
  // would not come out wider.
  const float plain = measure_text(fonts(), "a b   c   d ", style);
  EXPECT_GT(escaped, plain);
  // Every character is there: the width is the sum of its parts.
  const float parts =
      measure_text(fonts(), "a<b & ", style) + measure_text(fonts(), "\"c\" 'd'>", style);
  // The first part ends in a blank whose advance has to count; losing it would cost far more than
  // the tolerance of 0.5 px.
  EXPECT_NEAR(escaped, parts, 0.5);
}

TEST(Measuring, LetterSpacingGoesBetweenCharacters) {
  TextStyle style = default_text_style("Inter", 50, 500);
  const float plain = measure_text(fonts(), "ABCDE", style);
  style.letter_spacing = 0.1f;  // 5 px
  // Five letters have four gaps of 0.1 * 50 = 5 px, so 20 px are added and none follows the last
  // letter.
  EXPECT_NEAR(measure_text(fonts(), "ABCDE", style), plain + 4 * 5, 0.01);
}

TEST(Measuring, PosterRunsGiveAdvanceAndOutlineHeights) {
  const TextStyle style = default_text_style("Inter", 37, 700);
  // Results keep the order and number of the inputs, so the empty text still has its place at
  // index 2.
  const auto runs = measure_poster_runs(fonts(), std::vector<std::string>{"H", "Hg", ""}, style);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_NEAR(runs[0].ascent, 0.727, 0.02);  // Inter's capital height
  EXPECT_NEAR(runs[0].descent, 0, 0.01);
  EXPECT_GT(runs[1].descent, 0.15);
  // Metrics are fractions of the font size, so the advance times 100 is the width at 100 px
  // although the style asks for 37.
  EXPECT_NEAR(runs[1].advance * 100,
              measure_text(fonts(), "Hg", default_text_style("Inter", 100, 700)), 1e-3);
  EXPECT_EQ(runs[2], RunMetrics{});
}

TEST(Measuring, ResourceFontsComeFromTheResourcesFolder) {
  // Without the variable this test has no resources folder to rely on, so it is skipped rather
  // than failed.
  if (!std::getenv("VT_RESOURCES")) GTEST_SKIP() << "VT_RESOURCES is set by ctest";
  EXPECT_EQ(load_resource_fonts().db()->faces().size(), 15u);
}

}  // namespace
}  // namespace vt
