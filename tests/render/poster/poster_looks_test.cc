/*
 * Checks the table of poster looks: the order and printed names of its nine rows, the row an index
 * leads to, and the agreement between a row and the colours that look_palette gives template D for
 * the same index. The tests share no state and draw nothing, so a failure points at the table or
 * the palette and not at the layout.
 */
#include "render/poster/poster_looks.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>
#include <vector>

#include "render/layout/look_colours.h"

namespace vt {
namespace {

TEST(PosterLooks, RowsByIndexAndNames) {
  constexpr std::array kLooks = {
      PosterLook::Ink,         PosterLook::Stack,        PosterLook::Frame,
      PosterLook::Box,         PosterLook::Marker,       PosterLook::Minimal,
      PosterLook::MinimalSand, PosterLook::MinimalWhite, PosterLook::Photo};
  EXPECT_EQ(poster_look_names(kLooks),
            (std::vector<std::string_view>{"ink", "stack", "frame", "box", "marker", "minimal",
                                           "minimal-sand", "minimal-white", "photo"}));
  for (std::uint8_t i = 0; i < 9; ++i) EXPECT_EQ(poster_look_style(i).index, i);
  // Any index past the table is the photo row.
  EXPECT_EQ(poster_look_style(8).background, "#0b0f18");
  EXPECT_EQ(poster_look_style(200).index, 8);
  EXPECT_TRUE(poster_look_style(200).photo);
}

TEST(PosterLooks, DarkRowsTakeTheDarkColourGroup) {
  // Stack, minimal and photo are dark; minimal-sand is light although it is named minimal.
  for (std::uint8_t i = 0; i < 9; ++i) {
    const PosterLookStyle& row = poster_look_style(i);
    const LookPalette palette = look_palette(Template::D, i);
    // The cast makes a failure print the row number, since a std::uint8_t is streamed as a
    // character.
    EXPECT_EQ(palette.text_colour, row.dark ? "#fff" : "#151515") << int(i);
    EXPECT_TRUE(palette.poster_palette);
    EXPECT_FALSE(palette.today_glow);
  }
  EXPECT_FALSE(poster_look_style(look_index(PosterLook::MinimalSand)).dark);
  // Rows 2, 3 and 0 are frame, box and ink.
  EXPECT_EQ(decoration_fit_width(poster_look_style(2).decoration), 144);
  EXPECT_EQ(decoration_margin(poster_look_style(3).decoration), 46);
  EXPECT_EQ(decoration_margin(poster_look_style(0).decoration), 0);
}

}  // namespace
}  // namespace vt
