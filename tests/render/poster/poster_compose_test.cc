// The poster composition with the half-em measurer: what each look draws, in which colours, and
// which blocks it records.
#include "render/poster/poster_compose.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "content/resolutions/resolution_panel.h"
#include "poster_fixtures.h"
#include "render/compose.h"
#include "render/layout/compose_frame.h"
#include "render/layout/look_colours.h"
#include "render/poster/poster_fitting.h"
#include "render/poster/poster_looks.h"
#include "render/sample_scene.h"
#include "render/scene_colours.h"

namespace vt {
namespace {

using poster_test::half_em_fonts;

// The defaults give a quote that gets a caption. The origin matters as much as the author: the
// caption test passes others to make the caption go away.
Quote quote_of(std::string text, std::string author = "Ada Lovelace", std::string origin = "seed") {
  Quote q;
  q.id = "q";
  q.text = std::move(text);
  q.author = std::move(author);
  q.origin = std::move(origin);
  q.lang = "en";
  return q;
}

// Tests name just the options they change. Designated initializers must follow the order of the
// fields here, so reordering them breaks the calls below.
struct PosterOptions {
  PosterLook look = PosterLook::Stack;
  ContentMode mode = ContentMode::Full;
  PosterLayout layout = PosterLayout::Calendar;
  std::uint32_t width = 1920;
  std::uint32_t height = 1080;
};

Scene poster_scene(std::optional<Quote> quote, const PosterOptions& o) {
  Scene scene = sample_scene(o.width, o.height, Template::D);
  scene.look = o.look;
  scene.content_mode = o.mode;
  scene.poster_layout = o.layout;
  // The look alone does not bring its colours along, so the palette that belongs to it is put into
  // the scene here. The frame test relies on this for the panel colour it starts from.
  set_colour_group(scene, look_palette(Template::D, look_index(o.look)));
  scene.quote = std::move(quote);
  return scene;
}

// Every letter measures half an em and the scrim is a default one, so sizes and positions can be
// worked out by hand and do not depend on installed fonts.
ComposedLayers compose(const Scene& scene) {
  return compose_scene(scene, half_em_fonts(), Scrim{});
}

bool has_block(const ComposedLayers& layers, std::string_view name) {
  return find_block(layers.blocks, name).has_value();
}

// The attributes after the font attributes of every text element whose content is `word`.
std::vector<std::string> word_attributes(const std::string& svg, const std::string& word) {
  std::vector<std::string> out;
  // The negated classes keep a match inside one tag, and the group starts at the space after the
  // font weight, which is why the expected strings begin with a space. The word goes into the
  // pattern unescaped, so it must be plain letters, spelled as drawn: stressed words are in
  // capitals. A word that is not found gives an empty list.
  const std::regex re("<text [^>]*font-weight=\"\\d+\"( [^>]*)>" + word + "</text>");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), re); it != std::sregex_iterator();
       ++it) {
    out.push_back((*it)[1].str());
  }
  return out;
}

std::size_t count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  // The search starts again one character further on, not after the match, so overlapping matches
  // count too.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(PosterCompose, CalendarModeHasNoTextBlock) {
  const ComposedLayers layers = compose(poster_scene(
      quote_of("Simple is *better*"), {.look = PosterLook::Stack, .mode = ContentMode::Calendar}));
  EXPECT_FALSE(has_block(layers, "poster"));
  EXPECT_TRUE(has_block(layers, "calendar"));
  EXPECT_TRUE(layers.layer2_svg.starts_with(
      "<rect x=\"0.00\" y=\"0.00\" width=\"1920.00\" height=\"1080.00\" rx=\"0.00\" "
      "fill=\"#0B0B0C\"/>"));
  // Stressed words are drawn in capitals, so this spelling is the one that would betray a quote
  // drawn in calendar mode.
  EXPECT_EQ(layers.layer2_svg.find("BETTER"), std::string::npos);
  EXPECT_EQ(layers.grain, kGrainLighten);
  EXPECT_TRUE(layers.text_a_svg.empty());  // the poster's own text has no shadow
}

TEST(PosterCompose, InkLookOutlinesTheFirstStressedWord) {
  const ComposedLayers layers =
      compose(poster_scene(quote_of("the *power* of words"), {.look = PosterLook::Ink}));
  // POWER at 600 / 2.75 px: an ink stroke of a tenth of that under a fill of the background.
  const auto power = word_attributes(layers.layer2_svg, "POWER");
  // Five letters of half an em and five spacings of 0.05 em make 2.75 em, so a width of 600 gives
  // 218.18 px, a spacing of 10.909 and a stroke of 21.82. The word is written twice, the outlined
  // copy first, because SVG paints in document order and the clean fill has to cover the inner
  // half of the stroke.
  ASSERT_EQ(power.size(), 2u);
  EXPECT_EQ(power[0],
            " letter-spacing=\"10.909\" fill=\"#F5EEE6\" stroke=\"#121212\" "
            "stroke-width=\"21.82\" stroke-linejoin=\"round\"");
  EXPECT_EQ(power[1], " letter-spacing=\"10.909\" fill=\"#F5EEE6\"");
  EXPECT_EQ(word_attributes(layers.layer2_svg, "words"),
            std::vector<std::string>{" fill=\"#121212\""});
  // The light background of this look takes the darkening grain, where the near-black stack look
  // takes the lightening one.
  EXPECT_EQ(layers.grain, kGrainDarken);
}

TEST(PosterCompose, BoxLookBarsTheLastLine) {
  const ComposedLayers one = compose(poster_scene(quote_of("Go"), {.look = PosterLook::Box}));
  EXPECT_EQ(one.layer2_svg.find("fill=\"none\""), std::string::npos);  // no outline box
  // A single line is the last line as well, yet it stays in ink: the bar and the outline need a
  // second line.
  EXPECT_EQ(word_attributes(one.layer2_svg, "GO"), std::vector<std::string>{" fill=\"#121212\""});

  const ComposedLayers two =
      compose(poster_scene(quote_of("Dream big"), {.look = PosterLook::Box}));
  EXPECT_EQ(count(two.layer2_svg, "fill=\"none\" stroke=\"#121212\" stroke-width=\"7.00\""), 1u);
  EXPECT_EQ(word_attributes(two.layer2_svg, "DREAM"),
            std::vector<std::string>{" fill=\"#121212\""});
  // The second line stands on the ink bar, in the background colour, and no accent colours it.
  EXPECT_EQ(word_attributes(two.layer2_svg, "BIG"), std::vector<std::string>{" fill=\"#FAF9F6\""});
}

TEST(PosterCompose, MarkerHighlightsAlternate) {
  for (const char* accent : {"#F47B2A", "#2040FF"}) {
    Scene scene = poster_scene(quote_of("*Read* more, *write* more, *ship* more"),
                               {.look = PosterLook::Marker});
    scene.accent = accent;
    const ComposedLayers layers = compose(scene);
    const std::string bg = "#EDEDE9";
    // The partner of a blue accent is red, of any other the blue.
    const std::string partner = std::string(accent) == "#2040FF" ? "#EF4B4B" : "#5B7BE8";
    // The expected marks are mixed with the same function the composer's colours come from, so the
    // test fixes the shares, 0.46 for the accent and 0.40 for its partner, and not the rounding.
    const std::string mark1 = mix_colours(accent, bg, 0.46f);
    const std::string mark2 = mix_colours(partner, bg, 0.40f);
    // The mixed colours are in lower case, so most fixed colours of the look fall through this
    // pattern. The comparison below drops any other fill that still matches, and what remains is
    // in drawing order.
    const std::regex re("fill=\"(#[0-9a-f]{6})\"/>");
    std::vector<std::string> marks;
    for (auto it = std::sregex_iterator(layers.layer2_svg.begin(), layers.layer2_svg.end(), re);
         it != std::sregex_iterator(); ++it) {
      const std::string c = (*it)[1].str();
      if (c == mark1 || c == mark2) marks.push_back(c);
    }
    // The third mark goes back to the accent: the colour follows the count of the highlights, not
    // the word.
    EXPECT_EQ(marks, (std::vector<std::string>{mark1, mark2, mark1})) << accent;
    EXPECT_EQ(word_attributes(layers.layer2_svg, "WRITE").size(), 1u);  // stressed in capitals
  }
}

TEST(PosterCompose, CaptionAndItsGap) {
  auto poster = [](const Quote& q) {
    const ComposedLayers l = compose(poster_scene(q, {.look = PosterLook::Ink}));
    // The block is read without a check, so each quote passed in must be one that really makes a
    // poster.
    return std::pair{*find_block(l.blocks, "poster"), l.layer2_svg};
  };
  const auto [with, svg] = poster(quote_of("Make it *work*", "  Kent Beck "));
  EXPECT_NE(svg.find(">KENT BECK</text>"), std::string::npos);
  EXPECT_NE(svg.find("letter-spacing=\"2.380\""), std::string::npos);  // 0.17 em of 14 px
  // A motto drops its caption although it names an author, and so does the user's own quote.
  // Further down, the author Me with the origin seed keeps its caption, so it is the origin that
  // decides and not the name.
  const auto [motto, motto_svg] = poster(quote_of("Make it *work*", "Kent Beck", "motto"));
  const auto [me, me_svg] = poster(quote_of("Make it *work*", "Me", "mine"));
  EXPECT_EQ(motto_svg.find("KENT"), std::string::npos);
  EXPECT_EQ(me_svg.find(">ME<"), std::string::npos);
  // Flush-left looks keep 56 px for the caption; without one the gap is 0.
  EXPECT_NEAR(with.height - motto.height, 56, 1e-3);
  EXPECT_FLOAT_EQ(motto.height, me.height);

  EXPECT_EQ(poster_caption(quote_of("x", "Me", "seed")), std::optional<std::string>("Me"));
  // Blanks are trimmed before the test for an empty author, so three spaces count as no author.
  EXPECT_EQ(poster_caption(quote_of("x", "   ")), std::nullopt);
  Quote bn = quote_of("আমি *তোমাকে* ভালোবাসি", "রবীন্দ্রনাথ ঠাকুর");
  bn.lang = "bn";
  const ComposedLayers bangla = compose(poster_scene(bn, {.look = PosterLook::Ink}));
  // Bangla captions keep their letters and their own family.
  EXPECT_NE(bangla.layer2_svg.find("font-family=\"Anek Bangla, Tiro Bangla\" font-size=\"20.00\" "
                                   "font-weight=\"600\" fill="),
            std::string::npos);
}

TEST(PosterCompose, PhotoLook) {
  Scene scene = poster_scene(quote_of("Stay *curious*"), {.look = PosterLook::Photo});
  scene.photo_path = "/photos/forest.jpg";
  const ComposedLayers with_photo = compose(scene);
  // The shade has to come first and be see-through, since a solid background here would hide the
  // photo. The transform turns the circle into an ellipse: it moves the centre to the origin,
  // scales the height by 0.4858 and moves it back, so a radius of 2112 across becomes about 1026
  // down and the centre stays put.
  EXPECT_TRUE(with_photo.layer2_svg.starts_with(
      "<radialGradient id=\"pshade\" gradientUnits=\"userSpaceOnUse\" cx=\"960.00\" cy=\"496.80\" "
      "r=\"2112.00\" gradientTransform=\"translate(960.00 496.80) scale(1 0.48580) "
      "translate(-960.00 -496.80)\"><stop offset=\"0\" stop-color=\"#000\" "
      "stop-opacity=\"0.12\"/><stop offset=\"1\" stop-color=\"#000\" stop-opacity=\"0.5\"/>"
      "</radialGradient><rect x=\"0.00\" y=\"0.00\" width=\"1920.00\" height=\"1080.00\" "
      "fill=\"url(#pshade)\"/>"));
  EXPECT_EQ(with_photo.grain, kGrainNone);
  // The stressed word in the accent.
  EXPECT_EQ(word_attributes(with_photo.layer2_svg, "CURIOUS"),
            std::vector<std::string>{" fill=\"#F47B2A\""});

  // With no photo to show through, the same look has to bring a solid background of its own.
  scene.photo_path.reset();
  const ComposedLayers flat = compose(scene);
  EXPECT_TRUE(
      flat.layer2_svg.starts_with("<rect x=\"0.00\" y=\"0.00\" width=\"1920.00\" "
                                  "height=\"1080.00\" rx=\"0.00\" fill=\"#0b0f18\"/>"));
  EXPECT_EQ(flat.grain, kGrainNone);
}

TEST(PosterCompose, StackColoursEmphasisLines) {
  // Starred words: only they take the accent.
  const ComposedLayers starred =
      compose(poster_scene(quote_of("Less but *better*"), {.look = PosterLook::Stack}));
  EXPECT_EQ(word_attributes(starred.layer2_svg, "BETTER"),
            std::vector<std::string>{" fill=\"#F47B2A\""});
  EXPECT_EQ(word_attributes(starred.layer2_svg, "LESS"),
            std::vector<std::string>{" fill=\"#EFECE5\""});
  // The stack background darkens towards its edges.
  EXPECT_NE(starred.layer2_svg.find("<radialGradient id=\"pgrad\""), std::string::npos);
}

TEST(PosterCompose, FrameLookThatFallsBackDrawsTheStackLook) {
  // One long word is too small in the frame look: the poster becomes the stack look, with its
  // background, no frame, and a calendar in the dark colour group.
  Scene scene = poster_scene(quote_of(std::string(40, 'w')), {.look = PosterLook::Frame});
  // The scene must start in the other colour group, or the missing panel colour at the end would
  // prove nothing about the switch.
  ASSERT_EQ(scene.panel_colour, "rgba(21,21,21,0.17)");
  const ComposedLayers layers = compose(scene);
  EXPECT_TRUE(layers.layer2_svg.starts_with(
      "<rect x=\"0.00\" y=\"0.00\" width=\"1920.00\" height=\"1080.00\" rx=\"0.00\" "
      "fill=\"#0B0B0C\"/>"));
  EXPECT_NE(layers.layer2_svg.find("id=\"pgrad\""), std::string::npos);
  // Brackets drawn in the stack look's text colour would mean that the frame outlived the
  // fallback.
  EXPECT_EQ(layers.layer2_svg.find("\" fill=\"none\" stroke=\"#EFECE5\""), std::string::npos);
  EXPECT_NE(layers.layer2_svg.find("rgba(255,255,255,0.14)"), std::string::npos);
  EXPECT_EQ(layers.layer2_svg.find("rgba(21,21,21,0.17)"), std::string::npos);

  // A frame look that fits draws its brackets.
  const ComposedLayers framed =
      compose(poster_scene(quote_of("Keep going"), {.look = PosterLook::Frame}));
  EXPECT_NE(framed.layer2_svg.find("<path d=\"M"), std::string::npos);
  EXPECT_NE(framed.layer2_svg.find("fill=\"none\" stroke=\"#121212\" stroke-width=\"9.0\"/>"),
            std::string::npos);
}

TEST(PosterCompose, FullLayoutDateStrip) {
  Scene scene = poster_scene(quote_of("Keep *going*"),
                             {.look = PosterLook::Minimal, .layout = PosterLayout::Full});
  // A fixed day keeps the text of the strip stable. The date is valid, so the optional can be read
  // directly.
  scene.today = *CivilDate::from_ymd(2026, 12, 20);
  const ComposedLayers plain = compose(scene);
  EXPECT_NE(plain.layer2_svg.find(">SUN 20 DEC 2026</text>"), std::string::npos);
  const BlockRect info = *find_block(plain.blocks, "info");
  EXPECT_NEAR(info.x + info.width / 2, 960, 1e-3);
  // The strip's top works out at 1080 - 104 - 14 = 962.
  EXPECT_NEAR(info.y, 1080 - (64 + 40) - 14, 1e-3);
  EXPECT_FALSE(has_block(plain, "calendar"));

  // The target is set 19 days after the scene's own day, so the count holds whenever the test
  // runs. The number and its label join the date, which is why the strip must grow wider than
  // before.
  scene.focus = UpcomingItem{"Ship v1.0", "#F47B2A", scene.today.add_days(19), true};
  const ComposedLayers focus = compose(scene);
  EXPECT_NE(focus.layer2_svg.find(">19</text>"), std::string::npos);
  EXPECT_NE(focus.layer2_svg.find(">DAYS TO SHIP V1.0</text>"), std::string::npos);
  EXPECT_NE(focus.layer2_svg.find("r=\"3.00\" fill=\"#F47B2A\""), std::string::npos);
  EXPECT_GT(find_block(focus.blocks, "info")->width, info.width);
}

TEST(PosterCompose, QuoteOverThePosterLimitIsTemplateA) {
  const std::string seventy(70, 'a');
  // The string is 72 characters long but the asterisks do not count, which puts it exactly at the
  // limit of 70. The extra letter in the next case does count and tips it over.
  EXPECT_TRUE(has_block(compose(poster_scene(quote_of(seventy + "**"), {})), "poster"));
  const ComposedLayers a = compose(poster_scene(quote_of(seventy + "b"), {}));
  EXPECT_FALSE(has_block(a, "poster"));
  EXPECT_TRUE(has_block(a, "panel"));
  // effective_template has to agree with what the composer drew, since it answers the same
  // question without drawing.
  EXPECT_EQ(effective_template(poster_scene(quote_of(seventy + "b"), {})), Template::A);
}

TEST(PosterCompose, TextBoxByModeAndLayout) {
  const Scene cal = poster_scene(quote_of("x"), {});
  // The frame is reused for the quote and full variants because they keep this scene's size; the
  // portrait scene below needs one of its own.
  const ComposeFrame f = compose_frame(cal);
  // Landscape calendar layout: room for the calendar panel on the right.
  EXPECT_EQ(poster_text_box(cal, f), (PosterTextBox{72, 1920 - 72 - 548, (72 + 1300) / 2.0f,
                                                    (1080 + 72 - 104) / 2.0f, 1.0f}));
  Scene quote = cal;
  quote.content_mode = ContentMode::Quote;
  // Without a calendar the box runs from margin to margin, 72 to 1920 - 72 = 1848, and its centre
  // moves from 686 to 960.
  EXPECT_EQ(poster_text_box(quote, f), (PosterTextBox{72, 1848, 960, 520, 1.0f}));
  Scene full = cal;
  full.poster_layout = PosterLayout::Full;
  EXPECT_EQ(poster_text_box(full, f).centre_y, 504);
  Scene portrait = poster_scene(quote_of("x"), {.width = 1080, .height = 1920});
  portrait.poster_layout = PosterLayout::Full;
  const PosterTextBox p = poster_text_box(portrait, compose_frame(portrait));
  // Portrait keeps the margin of 72 on both sides, so the box ends at 1080 - 72 = 1008 with its
  // centre at 540, and the last value rises from 1 to 1.3.
  EXPECT_EQ(p, (PosterTextBox{72, 1008, 540, 940, 1.3f}));
}

TEST(PosterCompose, ResolutionsStayClearOfThePoster) {
  // Three styles, two orientations and two layouts make twelve scenes, since each of them can move
  // the blocks.
  for (const Style style : {Style::List, Style::Glass, Style::Line}) {
    for (const auto& [w, h] : {std::pair{1920u, 1080u}, std::pair{1080u, 1920u}}) {
      for (const PosterLayout layout : {PosterLayout::Calendar, PosterLayout::Full}) {
        Scene scene =
            poster_scene(quote_of("the *power* of words"),
                         {.look = PosterLook::Ink, .layout = layout, .width = w, .height = h});
        scene.resolutions = sample_resolutions(scene.today, WeekStart::Sun, style, 15);
        const ComposedLayers layers = compose(scene);
        const auto poster = find_block(layers.blocks, "poster");
        ASSERT_TRUE(poster);
        // The resolutions block may be absent, and then there is nothing to compare. The poster is
        // required in every combination.
        if (const auto res = find_block(layers.blocks, "resolutions")) {
          // Two rectangles overlap when their spans cross on both axes. The comparisons are
          // strict, so blocks that merely share an edge still count as clear of each other.
          const bool overlap =
              res->x < poster->x + poster->width && poster->x < res->x + res->width &&
              res->y < poster->y + poster->height && poster->y < res->y + res->height;
          EXPECT_FALSE(overlap) << w << "x" << h;
        }
        // The poster's plates are flat: no frosted panels, no shadows.
        EXPECT_TRUE(layers.panels.empty());
        EXPECT_TRUE(layers.shapes.empty());
      }
    }
  }
}

}  // namespace
}  // namespace vt
