// The reader's errors, element boxes, and drawing from several threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "render/svg/pixel_paint.h"
#include "render/svg/rasterize_svg.h"
#include "svg_oracle.h"

namespace vt {
namespace {

// The database is loaded on the first call and then shared by reference. Initialising a local
// static is thread-safe, and the tests that draw from several threads pass this one object to all
// of them.
const FontContext& fonts() {
  static const FontContext ctx = load_font_database(testing::resources_fonts());
  return ctx;
}

// The body goes in as it stands, with no escaping or checking, so a case can pass broken markup on
// purpose. The canvas is 64 x 64 user units.
std::string wrap(std::string_view body) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\">" +
         std::string(body) + "</svg>";
}

TEST(SvgReader, RefusesWhatItDoesNotKnowWithAMessageNamingIt) {
  // Ten thousand groups, each properly closed, so that the depth is the one thing to refuse. The
  // reader must answer with an error instead of running out of stack.
  std::string deep = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\">";
  for (int i = 0; i < 10000; ++i) deep += "<g>";
  for (int i = 0; i < 10000; ++i) deep += "</g>";
  deep += "</svg>";
  struct Case {
    std::string doc;
    // For a fault in the markup itself, such as the unclosed <g> or the bare "<svg", the piece is
    // "offset", as there is no element or value to name.
    const char* names;  // a piece of the message
  } cases[] = {
      {wrap("<ellipse cx=\"1\" cy=\"1\" rx=\"1\" ry=\"1\"/>"), "<ellipse>"},
      {wrap("<rect width=\"4\" height=\"4\" fill=\"#ggg\"/>"), "#ggg"},
      {wrap("<rect width=\"4\" height=\"4\" fill=\"rebeccapurple\"/>"), "rebeccapurple"},
      {wrap("<rect width=\"4\" height=\"4\" fill=\"rgba(1,2,3)\"/>"), "rgba(1,2,3)"},
      {wrap("<circle r=\"2\" stroke=\"#12345\"/>"), "#12345"},
      {wrap("<g><rect width=\"4\" height=\"4\"/>"), "offset"},
      {wrap("<rect width=\"4\" height=\"4\" style=\"fill:red\"/>"), "style"},
      {wrap("<path d=\"M0 0 A 5 5 0 0 1 10 10\"/>"), "'A'"},
      {wrap("<path d=\"L0 0\"/>"), "moveto"},
      {wrap("<g transform=\"skewX(10)\"/>"), "skewX"},
      {wrap("<text x=\"0\" y=\"10\">a<tspan>b</tspan></text>"), "<tspan>"},
      {wrap("<text font-weight=\"heavy\">a</text>"), "heavy"},
      {wrap("<text text-anchor=\"left\">a</text>"), "left"},
      {wrap("<rect width=\"-4\" height=\"4\"/>"), "negative"},
      {wrap("<defs><filter id=\"f\"><feOffset dx=\"1\"/></filter></defs>"), "<feOffset>"},
      {wrap("<defs><filter id=\"f\"><feColorMatrix type=\"saturate\" "
            "values=\"1\"/></filter></defs>"),
       "saturate"},
      {wrap("<defs><filter id=\"f\"><feGaussianBlur stdDeviation=\"1 -2\"/></filter></defs>"),
       "bad stdDeviation \"1 -2\""},
      {wrap("<defs><filter id=\"f\"><feTurbulence baseFrequency=\"1 2 3\"/></filter></defs>"),
       "bad baseFrequency \"1 2 3\""},
      {wrap("<defs><linearGradient id=\"g\" spreadMethod=\"repeat\"/></defs>"), "repeat"},
      {wrap("hello"), "hello"},
      {"<html/>", "<html>"},
      {"", "No document element"},
      {"<svg", "offset"},
      {deep, "nested deeper"},
  };
  // Each document goes through both ways in: parse must give the message, and rasterize_svg must
  // report failure for the same text.
  for (const Case& c : cases) {
    auto doc = SvgDocument::parse(c.doc, svg_parse_options(fonts()));
    // This has to stop the test, because error() may be read only from a failed result. The text
    // is cut to 120 characters since the nested case is over 70,000 long.
    ASSERT_FALSE(doc) << c.doc.substr(0, 120);
    const std::string msg = doc.error().full();
    EXPECT_TRUE(msg.starts_with("svg: ")) << msg;
    EXPECT_NE(msg.find(c.names), std::string::npos) << msg;
    RgbaImage target(8, 8);
    EXPECT_FALSE(rasterize_svg(c.doc, target, fonts()));
  }
}

TEST(SvgReader, AcceptsTheColourForms) {
  // Six spellings of opaque white: short and long hex in either case, rgb and rgba with and
  // without blanks, a name, and percentages.
  const char* colours[] = {"#fff",
                           "#FFFFFF",
                           "rgb(255,255,255)",
                           "rgba(255, 255, 255, 1)",
                           "white",
                           "rgb(100%,100%,100%)"};
  for (const char* c : colours) {
    // The target is smaller than the 64 x 64 document and shows its top left corner unscaled.
    // Shrinking to fit would leave the rectangle a quarter of a pixel wide, and the first pixel
    // could not reach 255.
    RgbaImage target(4, 4);
    ASSERT_TRUE(rasterize_svg(wrap(fmt::format("<rect width=\"4\" height=\"4\" fill=\"{}\"/>", c)),
                              target, fonts()))
        << c;
    EXPECT_EQ(target.pixels[0], 255) << c;
    EXPECT_EQ(target.pixels[3], 255) << c;
  }
}

TEST(SvgReader, GivesBoxesByIdUnderTransforms) {
  const std::string doc = wrap(
      "<g transform=\"translate(10 20) scale(2)\"><rect id=\"r\" x=\"1\" y=\"2\" width=\"3\" "
      "height=\"4\"/><circle id=\"c\" cx=\"5\" cy=\"5\" r=\"1\"/></g>"
      "<path id=\"p\" d=\"M0 0 C 0 10 10 10 10 0 z\"/>"
      "<text id=\"t\" x=\"5\" y=\"40\" font-family=\"Inter\" font-size=\"20\">Hg</text>"
      "<text id=\"blank\" x=\"5\" y=\"40\" font-size=\"20\" xml:space=\"preserve\"> </text>");
  auto parsed = SvgDocument::parse(doc, svg_parse_options(fonts()));
  ASSERT_TRUE(parsed) << parsed.error().full();
  const auto r = parsed->bounding_box("r");
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->is_text);
  // The box is in document coordinates, after the group's transform: x = 10 + 2 x 1 = 12, y = 20 +
  // 2 x 2 = 24, and the 3 x 4 size doubles to 6 x 8.
  EXPECT_FLOAT_EQ(r->box.x, 12);
  EXPECT_FLOAT_EQ(r->box.y, 24);
  EXPECT_FLOAT_EQ(r->box.width, 6);
  EXPECT_FLOAT_EQ(r->box.height, 8);
  const auto c = parsed->bounding_box("c");
  // The centre lands at 10 + 2 x 5 = 20 and the radius becomes 2, so the left edge is 18 and the
  // width 4.
  EXPECT_NEAR(c->box.x, 18, 1e-4);
  EXPECT_NEAR(c->box.width, 4, 1e-4);
  const auto p = parsed->bounding_box("p");
  // The curve's height is 30t(1 - t), which peaks at t = 0.5 with 7.5, while the control points
  // lie at 10.
  EXPECT_NEAR(p->box.height, 7.5, 1e-4);  // the curve's extreme, not its control points
  const auto t = parsed->bounding_box("t");
  ASSERT_TRUE(t && t->is_text && t->outline);
  EXPECT_FLOAT_EQ(t->box.x, 5);
  // A text's box is as wide as measure_text says for the same family, size and weight, so layout
  // and drawing agree on the room a text takes.
  EXPECT_NEAR(t->box.width, measure_text(fonts(), "Hg", default_text_style("Inter", 20, 400)),
              1e-4);
  // The outline holds the ink, measured from the baseline at y = 40: at size 20 the H rises about
  // 14.6, to about 25.4, which is above the limit of 26.
  EXPECT_LT(t->outline->top(), 40 - 14);    // the H rises about 0.73 of the size
  EXPECT_GT(t->outline->bottom(), 40 + 3);  // the g descends
  const auto blank = parsed->bounding_box("blank");
  ASSERT_TRUE(blank);
  EXPECT_GT(blank->box.width, 3);  // a preserved blank takes room
  EXPECT_FALSE(blank->outline);    // and has no ink
  // An unknown id gives an empty result, not an error.
  EXPECT_FALSE(parsed->bounding_box("missing"));
}

TEST(SvgReader, MissingReferencesDrawWithoutThem) {
  // A filter the document lacks leaves the element unfiltered (the poster strip's glow in a
  // layer without the filter); a missing gradient paints nothing.
  RgbaImage target(16, 8);
  ASSERT_TRUE(
      rasterize_svg("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"8\">"
                    "<rect width=\"8\" height=\"8\" fill=\"#fff\" filter=\"url(#glow)\"/>"
                    "<rect x=\"8\" width=\"8\" height=\"8\" fill=\"url(#nothing)\"/></svg>",
                    target, fonts()));
  // Alpha of the pixels (4, 4) and (12, 4), the middles of the two rectangles: the first is drawn
  // in full, the second not at all.
  EXPECT_EQ(target.row(4)[4 * 4 + 3], 255);
  EXPECT_EQ(target.row(4)[12 * 4 + 3], 0);
}

TEST(SvgReader, ExtremeGeometryDrawsClippedWithoutHarm) {
  // Sizes that break plain arithmetic: two nested scales of 1e300 multiply to 1e600, beyond the
  // largest double, a scale of 0 has no inverse, and 1e300 as a seed fits no integer type. Some
  // bodies use a filter before the defs that hold it, so references must work forwards too.
  const char* bodies[] = {
      "<text x=\"0\" y=\"60\" font-size=\"200000\">W</text>",
      "<g transform=\"scale(1e300)\"><g transform=\"scale(1e300)\"><rect width=\"1\" "
      "height=\"1\"/></g></g>",
      "<g transform=\"scale(0)\"><circle r=\"5\" fill=\"url(#g)\"/></g>",
      "<path d=\"M-1e9 -1e9 L1e9 1e9 L-1e9 1e9 Z\" stroke=\"#fff\" stroke-width=\"1e12\"/>",
      "<rect x=\"2\" y=\"2\" width=\"1e9\" height=\"3\" filter=\"url(#b)\"/>"
      "<defs><filter id=\"b\"><feGaussianBlur stdDeviation=\"1e6\"/></filter></defs>",
      "<rect width=\"9\" height=\"9\" filter=\"url(#b)\"/>"
      "<defs><filter id=\"b\"><feGaussianBlur stdDeviation=\"1e300\"/></filter></defs>",
      "<text x=\"1e300\" y=\"30\" letter-spacing=\"1e300\">Wide</text>",
      "<defs><filter id=\"n\"><feTurbulence baseFrequency=\"0.9\" numOctaves=\"24\" "
      "stitchTiles=\"stitch\" seed=\"1e300\"/></filter></defs>"
      "<rect width=\"1e9\" height=\"64\" filter=\"url(#n)\"/>"
      "<rect width=\"64\" height=\"64\" filter=\"url(#n)\"/>",
  };
  for (const char* body : bodies) {
    RgbaImage target(64, 64);
    // Success is the whole demand here; the pixels are not looked at, as many of these shapes have
    // no meaningful picture.
    EXPECT_TRUE(rasterize_svg(wrap(body), target, fonts())) << body;
  }
}

TEST(SvgReader, TextOfMoreGlyphsThanTheGlyphCacheHoldsDrawsWhole) {
  // Hundreds of large glyphs at many sub-pixel offsets fill a thread's glyph cache several times
  // over within one text element; the glyphs placed before the cache is emptied must still draw.
  std::string letters;
  // 24 x 16 = 384 letters, the first of them a W like the single letter it is compared with.
  for (int i = 0; i < 24; ++i) letters += "WMQBRKHNDGOSAXEZ";
  const auto draw = [](const std::string& text) {
    RgbaImage img(64, 64);
    // Joining before the return keeps img and text alive for as long as the thread uses them.
    std::thread([&] {  // a fresh thread, so the cache starts empty
      EXPECT_TRUE(rasterize_svg(wrap("<text x=\"2\" y=\"400\" font-size=\"500\" "
                                     "letter-spacing=\"0.37\" fill=\"#fff\">" +
                                     text + "</text>"),
                                img, fonts()));
    })
        .join();
    return img.pixels;
  };
  const auto one = draw("W");
  // Guards the comparison below: two blank pictures would also be equal.
  EXPECT_NE(std::count(one.begin(), one.end(), 255), 0);
  // At size 500 the first W reaches far past the 64-pixel target, so the other 383 letters fall
  // outside it and the long text must give the picture of the W alone.
  EXPECT_EQ(draw(letters), one);
}

TEST(SvgReader, RendersByteIdenticallyFromEightThreads) {
  std::vector<std::string> docs;
  for (const char* f :
       {"layer_background.svg", "layer_text.svg", "glows.svg", "text_bangla_fallback.svg"})
    docs.push_back(testing::read_text_file(testing::svg_data(f)));
  auto draw = [&](const std::string& doc) {
    RgbaImage img(960, 540);
    EXPECT_TRUE(rasterize_svg(doc, img, fonts()));
    return img.pixels;
  };
  std::vector<PixelBytes> expected;
  // Drawn one after another before the threads start, as the reference that the parallel drawings
  // must match byte for byte.
  for (const auto& d : docs) expected.push_back(draw(d));
  std::vector<std::thread> threads;
  // One slot for each thread, sized in advance: each thread writes its own element and the main
  // thread reads them after the joins, so no lock is needed.
  std::vector<int> mismatches(8, 0);
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop goes on changing it while the thread runs.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        // The shift by thread and round mixes the documents: thread 5 draws numbers 1, 2 and 3,
        // while threads 0 and 4 draw the same one at the same time.
        const std::size_t k = static_cast<std::size_t>(t + round) % docs.size();
        if (draw(docs[k]) != expected[k]) ++mismatches[t];
        // Measuring shares the caches meanwhile.
        measure_text(fonts(), fmt::format("thread {} round {}", t, round),
                     default_text_style("Inter", 20, 400));
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

TEST(SvgReader, DrawsTheSameBytesInRowBandsAsInOnePass) {
  // Large documents are drawn in row bands on several threads. Every element must give each
  // row the same bytes however the rows are split, and a filter must see its whole region: a
  // band-sized filter region would cut the blur at the band's edge.
  std::vector<std::string> docs;
  for (const char* f : {"layer_background.svg", "layer_scrim.svg", "layer_text.svg", "glows.svg",
                        "gradients_transforms.svg", "shapes_strokes.svg"})
    docs.push_back(testing::read_text_file(testing::svg_data(f)));
  // Shapes that cross many rows, with a filter, a group opacity, fractional edges, a curved stroke
  // and large text. The filter region is three times the circle's box, so it runs from y = 63 to
  // 603 and leaves the blur ample room.
  docs.push_back(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"960\" height=\"700\">"
      "<defs><filter id=\"b\" x=\"-1\" y=\"-1\" width=\"3\" height=\"3\">"
      "<feGaussianBlur stdDeviation=\"12\"/></filter></defs>"
      "<g opacity=\"0.6\"><circle cx=\"300\" cy=\"333\" r=\"90\" fill=\"#4af\" "
      "filter=\"url(#b)\"/><rect x=\"500.3\" y=\"101.7\" width=\"300.2\" height=\"477.9\" "
      "fill=\"#fa4\"/></g>"
      "<path d=\"M40 650 C300 20 600 690 920 40\" stroke=\"#fff\" stroke-width=\"7.5\" "
      "fill=\"none\"/><text x=\"60\" y=\"420\" font-size=\"150\" font-weight=\"700\" "
      "fill=\"#eee\" fill-opacity=\"0.8\">Bands</text></svg>");
  for (const std::string& text : docs) {
    auto doc = SvgDocument::parse(text, svg_parse_options(fonts()));
    ASSERT_TRUE(doc);
    auto draw = [&](bool one_pass) {
      // The target is at least 960 x 700 even for a smaller document, which gives the drawing
      // enough rows to split.
      RgbaImage img(std::max(960u, static_cast<std::uint32_t>(doc->width())),
                    std::max(700u, static_cast<std::uint32_t>(doc->height())));
      // Holds for this scope, so it must be made before render and outlive it. True asks for the
      // single pass, false leaves the splitting on.
      const RowBandsAlone alone(one_pass);
      doc->render(img);
      return img.pixels;
    };
    const PixelBytes one_pass = draw(true);
    EXPECT_TRUE(draw(false) == one_pass) << text.substr(0, 160);
    // Without some ink, the equality above would hold for two blank pictures as well.
    EXPECT_TRUE(std::any_of(one_pass.begin(), one_pass.end(), [](auto v) { return v != 0; }));
  }
}

TEST(SvgReader, DrawnExtentHoldsEveryDrawnPixelAndARegionDrawsTheSame) {
  // Text at several sizes, letter-spacing, italic and a rotated run, and the shipped text layer.
  const std::string docs[] = {
      wrap("<text x=\"3\" y=\"40\" font-size=\"30\" font-style=\"italic\" "
           "letter-spacing=\"4\">Wfj</text>"),
      wrap("<g transform=\"rotate(30 32 32)\"><text x=\"10\" y=\"30\" font-size=\"14\">"
           "Quote</text></g><circle cx=\"60\" cy=\"60\" r=\"9\" fill=\"#fff\"/>"),
      testing::read_text_file(testing::svg_data("layer_text.svg")),
  };
  for (const std::string& text : docs) {
    auto doc = SvgDocument::parse(text, svg_parse_options(fonts()));
    ASSERT_TRUE(doc);
    RgbaImage whole(static_cast<std::uint32_t>(doc->width()),
                    static_cast<std::uint32_t>(doc->height()));
    // The document is drawn twice: whole at its own size, then just the extent, into an image of
    // exactly that size with the extent's corner as the origin.
    doc->render(whole);
    const auto extent = doc->drawn_extent();
    ASSERT_TRUE(extent);
    RgbaImage part(extent->width, extent->height);
    doc->render(part, extent->x, extent->y);
    std::size_t drawn = 0;
    for (std::uint32_t y = 0; y < whole.height; ++y) {
      for (std::uint32_t x = 0; x < whole.width; ++x) {
        const std::uint8_t* p = whole.row(y) + x * 4;
        // The two lower bounds are tested first, because the unsigned subtractions after them
        // would wrap for a pixel left of or above the extent.
        const bool inside = x >= static_cast<std::uint32_t>(extent->x) &&
                            y >= static_cast<std::uint32_t>(extent->y) &&
                            x - extent->x < extent->width && y - extent->y < extent->height;
        // Outside, the whole drawing must be fully transparent. Blank pixels inside are allowed,
        // so the extent may be larger than the ink but not smaller.
        if (!inside) {
          ASSERT_EQ(p[3], 0) << "drawn outside the extent at " << x << "," << y;
          continue;
        }
        drawn += p[3] != 0;
        // Pixel (x, y) of the whole drawing is (x - extent->x, y - extent->y) in the part, and all
        // four channels must agree.
        const std::uint8_t* q = part.row(y - extent->y) + (x - extent->x) * 4;
        ASSERT_TRUE(std::equal(p, p + 4, q)) << "region differs at " << x << "," << y;
      }
    }
    EXPECT_GT(drawn, 0u);
  }
  // A document that draws nothing has no extent.
  auto empty = SvgDocument::parse(wrap("<g/>"), svg_parse_options(fonts()));
  // The document itself is valid, so parsing succeeds and the lack of ink shows in the empty
  // extent alone.
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->drawn_extent());
}

}  // namespace
}  // namespace vt
