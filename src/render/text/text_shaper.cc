#include "render/text/text_shaper.h"

#include <hb.h>
#include <unicode/uchar.h>

#include <algorithm>

#include "base/utf8.h"

namespace vt {
namespace {

// Blanks and other characters without a visible form take the face of the visible characters
// around them when both have the same one (a blank between two fallback glyphs is the fallback
// face's blank), else the first face that has them, as the oracle's itemiser does.
bool is_invisible(char32_t cp) { return !u_isgraph(static_cast<UChar32>(cp)); }

// Characters that stay in the face of the one before them when it has them: marks and
// variation selectors.
bool joins_previous(char32_t cp) {
  if (cp >= 0xFE00 && cp <= 0xFE0F) return true;
  const auto cat = static_cast<UCharCategory>(u_charType(static_cast<UChar32>(cp)));
  return cat == U_NON_SPACING_MARK || cat == U_COMBINING_SPACING_MARK || cat == U_ENCLOSING_MARK;
}

bool has_glyph(const FontFace* f, char32_t cp) {
  hb_codepoint_t g = 0;
  return hb_font_get_nominal_glyph(f->font, cp, &g) != 0;
}

struct Run {
  const FontFace* face;
  std::size_t begin, end;  // byte offsets
};

struct DrawSink {
  Path* path;
  Affine t;
  bool open = false;
};

void move_to(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
  auto* s = static_cast<DrawSink*>(data);
  s->path->move_to(s->t.apply({x, y}));
}
void line_to(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
  auto* s = static_cast<DrawSink*>(data);
  s->path->line_to(s->t.apply({x, y}));
}
void quad_to(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x, float y,
             void*) {
  auto* s = static_cast<DrawSink*>(data);
  s->path->quad_to(s->t.apply({cx, cy}), s->t.apply({x, y}));
}
void cubic_to(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x,
              float c2y, float x, float y, void*) {
  auto* s = static_cast<DrawSink*>(data);
  s->path->cubic_to(s->t.apply({c1x, c1y}), s->t.apply({c2x, c2y}), s->t.apply({x, y}));
}
void close_path(hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) {
  static_cast<DrawSink*>(data)->path->close();
}

hb_draw_funcs_t* draw_funcs() {
  static hb_draw_funcs_t* funcs = [] {
    hb_draw_funcs_t* f = hb_draw_funcs_create();
    hb_draw_funcs_set_move_to_func(f, move_to, nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(f, line_to, nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(f, quad_to, nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(f, cubic_to, nullptr, nullptr);
    hb_draw_funcs_set_close_path_func(f, close_path, nullptr, nullptr);
    hb_draw_funcs_make_immutable(f);
    return f;
  }();
  return funcs;
}

// Font units (y up) of the glyph to the run's px (y down), slanted when synthetic.
Affine glyph_transform(const ShapedText& text, const ShapedGlyph& g) {
  const double k = text.size / g.face->units_per_em;
  const double slant = text.synthetic_italic ? kSyntheticSlant : 0;
  return Affine{k, 0, slant * k, -k, g.x, g.y};
}

}  // namespace

ShapedText shape_text(const FontDatabase& db, std::string_view default_family,
                      const FontRequest& request, double size, double letter_spacing,
                      std::string_view text) {
  ShapedText out;
  out.size = size;
  const std::vector<const FontFace*> faces = db.fallback_faces(request, default_family);
  if (faces.empty() || text.empty()) return out;
  const FontFace* first = faces.front();
  out.ascent = first->ascender * size / first->units_per_em;
  out.descent = -first->descender * size / first->units_per_em;
  out.synthetic_italic = request.italic && !first->italic;

  // Runs of one face: each character takes the first face that has it; a mark stays with the
  // face of its base when that face has it too.
  auto first_with = [&](char32_t cp) -> const FontFace* {
    for (const FontFace* f : faces)
      if (has_glyph(f, cp)) return f;
    return nullptr;
  };
  std::vector<Run> runs;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t at = i;
    const char32_t cp = next_code_point(text, i);
    const FontFace* face = nullptr;
    if (is_invisible(cp)) {
      std::size_t j = i;
      while (j < text.size() && !runs.empty()) {
        const char32_t next = next_code_point(text, j);
        if (is_invisible(next)) continue;
        if (first_with(next) == runs.back().face && has_glyph(runs.back().face, cp))
          face = runs.back().face;
        break;
      }
    } else if (!runs.empty() && joins_previous(cp) && has_glyph(runs.back().face, cp)) {
      face = runs.back().face;
    }
    if (!face) face = first_with(cp);
    if (!face) face = runs.empty() ? first : runs.back().face;  // drawn as the missing glyph
    if (!runs.empty() && runs.back().face == face)
      runs.back().end = i;
    else
      runs.push_back({face, at, i});
  }

  hb_buffer_t* buf = hb_buffer_create();
  double pen = 0;
  bool any = false;
  std::uint32_t last_cluster = 0;
  for (const Run& run : runs) {
    hb_buffer_clear_contents(buf);
    hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()),
                       static_cast<unsigned>(run.begin), static_cast<int>(run.end - run.begin));
    hb_buffer_guess_segment_properties(buf);
    // One line, left to right as our texts are; a right-to-left run is laid out as shaped.
    hb_shape(run.face->font, buf, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    const double k = size / run.face->units_per_em;
    for (unsigned g = 0; g < n; ++g) {
      if (any && info[g].cluster != last_cluster) pen += letter_spacing;
      any = true;
      last_cluster = info[g].cluster;
      ShapedGlyph sg;
      sg.face = run.face;
      sg.glyph = info[g].codepoint;
      sg.x = pen + pos[g].x_offset * k;
      sg.y = -pos[g].y_offset * k;
      out.glyphs.push_back(sg);
      pen += pos[g].x_advance * k;
    }
  }
  hb_buffer_destroy(buf);
  out.advance = pen;
  return out;
}

void append_glyph_outline(const FontFace& face, std::uint32_t glyph, const Affine& t, Path& out) {
  DrawSink sink{&out, t};
  hb_font_get_glyph_shape(face.font, glyph, draw_funcs(), &sink);
}

void append_text_outline(const ShapedText& text, const Affine& t, Path& out) {
  for (const ShapedGlyph& g : text.glyphs) {
    DrawSink sink{&out, t * glyph_transform(text, g)};
    hb_font_get_glyph_shape(g.face->font, g.glyph, draw_funcs(), &sink);
  }
}

std::optional<Box> text_ink_box(const ShapedText& text) {
  Box box;
  for (const ShapedGlyph& g : text.glyphs) {
    hb_glyph_extents_t e{};
    if (!hb_font_get_glyph_extents(g.face->font, g.glyph, &e) || e.width == 0 || e.height == 0)
      continue;
    const Affine t = glyph_transform(text, g);
    Box gb;
    gb.add(Point{static_cast<double>(e.x_bearing), static_cast<double>(e.y_bearing)});
    gb.add(Point{static_cast<double>(e.x_bearing + e.width),
                 static_cast<double>(e.y_bearing + e.height)});
    box.add(gb.transformed(t));
  }
  if (box.empty) return std::nullopt;
  return box;
}

}  // namespace vt
