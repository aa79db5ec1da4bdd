// Shaping one run of text with HarfBuzz over the font database, with per-character fallback
// along the face list; and the glyph outlines the SVG renderer fills. The measurer and the
// renderer both lay text out through here, so measured and drawn widths agree.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "render/svg/svg_geometry.h"
#include "render/text/font_database.h"

namespace vt {

struct ShapedGlyph {
  const FontFace* face = nullptr;
  std::uint32_t glyph = 0;
  double x = 0;  // pen position of the glyph's origin, px from the run's start
  double y = 0;  // offset below the baseline, px
};

struct ShapedText {
  std::vector<ShapedGlyph> glyphs;
  double advance = 0;  // px, letter spacing between characters included
  double ascent = 0;   // px above the baseline, of the first face of the list
  double descent = 0;  // px below the baseline
  double size = 0;
  bool synthetic_italic = false;  // italic asked for and drawn by slanting an upright face
};

// Lays out the text on one line in the request's faces at the size (px); letter_spacing in px
// goes between characters (not after the last one).
ShapedText shape_text(const FontDatabase& db, std::string_view default_family,
                      const FontRequest& request, double size, double letter_spacing,
                      std::string_view text);

// Appends the outlines of the shaped glyphs, the run's origin at (0, 0) on the baseline,
// y down, transformed by t.
void append_text_outline(const ShapedText& text, const Affine& t, Path& out);

// Appends one glyph's outline, font units (y up) mapped by t.
void append_glyph_outline(const FontFace& face, std::uint32_t glyph, const Affine& t, Path& out);

// The slant of a synthetic italic: x grows by this much of the height above the baseline.
inline constexpr double kSyntheticSlant = 0.2;

// The box of the glyph outlines in the same coordinates (untransformed); none without ink.
std::optional<Box> text_ink_box(const ShapedText& text);

}  // namespace vt
