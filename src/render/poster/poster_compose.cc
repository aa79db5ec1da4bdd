/*
 * Builds the poster back to front: background, decoration and words, caption, calendar panel or
 * date strip, footer lines and resolutions panel. compose_poster settles the geometry before it
 * writes anything: the text box, the text layout, and the resolutions slot with a smaller text
 * where the slot needs one. Only then does it read the look's row, since the layout may have
 * changed to another look, and that row decides colours, decoration and calendar palette. The
 * helpers append to layer2_svg, so the order of the calls is the stacking order of the picture.
 */
#include "render/poster/poster_compose.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/unicode.h"
#include "content/quotes/quote_text.h"
#include "render/calendar/calendar_panel.h"
#include "render/colour.h"
#include "render/layout/footer_lines.h"
#include "render/layout/look_colours.h"
#include "render/poster/poster_date_strip.h"
#include "render/poster/poster_fitting.h"
#include "render/scene_colours.h"
#include "render/svg_text.h"

namespace vt {
namespace {

// Second marker colour for an accent whose blue channel is the largest; kPartner is itself a blue
// and would be hard to tell from such an accent.
constexpr std::string_view kPartnerOfBlue = "#EF4B4B";
constexpr std::string_view kPartner = "#5B7BE8";

// Calendar content forces this layout whatever poster_layout says; full content has it only by
// choice. Any other content mode gets neither the panel nor the date strip.
bool calendar_layout(const Scene& scene) {
  return scene.content_mode == ContentMode::Calendar ||
         (scene.content_mode == ContentMode::Full && scene.poster_layout == PosterLayout::Calendar);
}

// Cannot be true together with calendar_layout, because under full content the two ask for
// different values of poster_layout. Both can be false.
bool full_layout(const Scene& scene) {
  return scene.content_mode == ContentMode::Full && scene.poster_layout == PosterLayout::Full;
}

// The text the poster sets, with its asterisks; none when there is nothing to set.
std::optional<std::string_view> poster_text(const Scene& scene) {
  // Calendar content drops the quote, while full content in the calendar layout keeps it beside
  // the panel. The returned view points into scene.quote, so the scene must outlive it.
  if (!scene.quote || scene.content_mode == ContentMode::Calendar) return std::nullopt;
  if (is_blank_quote_text(scene.quote->text)) return std::nullopt;
  return scene.quote->text;
}

// The base group is also handed to the date strip; the two marks are read only for the marker
// style.
struct PosterColours {
  PosterInk base;
  std::string mark1;
  std::string mark2;
};

PosterColours poster_colours(const Scene& scene, const PosterLookStyle& row) {
  PosterColours c;
  c.base.background = row.background;
  c.base.ink = row.ink;
  c.base.photo = row.photo;
  const std::optional<Rgb> accent = parse_hex_colour(scene.accent);
  // An accent that does not parse is replaced by the default here, so the code below can put
  // c.base.accent into the SVG without checking it again.
  c.base.accent = accent ? std::string(trim_white_space(scene.accent)) : kDefaultAccent;
  const Rgb a = parse_hex_colour(c.base.accent).value_or(Rgb{});
  // The comparisons are strict: #2040C0 has blue 192 over 32 and 64 and takes kPartnerOfBlue,
  // while a grey with three equal channels takes kPartner.
  const std::string_view partner = a.b > a.r && a.b > a.g ? kPartnerOfBlue : kPartner;
  c.mark1 = mix_colours(c.base.accent, row.background, 0.46f);
  c.mark2 = mix_colours(partner, row.background, 0.40f);
  return c;
}

// An elliptical gradient over the whole canvas and the rect it fills.
void write_canvas_gradient(std::string& body, std::string_view id, float cx, float cy, float r,
                           float k, std::string_view stops, const ComposeFrame& frame) {
  // The id ties the rect's fill to this gradient, so two gradients in one picture would need
  // different ids. The stops go in as ready markup and must be whole elements, because the closing
  // tag follows them directly.
  open_ellipse_gradient(body, id, cx, cy, r, k, 2, 5);
  body += stops;
  body += "</radialGradient><rect x=\"0.00\" y=\"0.00\"";
  svg_detail::attr(body, "width", frame.width, 2);
  svg_detail::attr(body, "height", frame.height, 2);
  body += " fill=\"url(#";
  body += id;
  body += ")\"/>";
}

void write_poster_background(ComposedLayers& layers, const Scene& scene, const ComposeFrame& frame,
                             const PosterLookStyle& row) {
  std::string& body = layers.layer2_svg;
  const float w = frame.width;
  const float h = frame.height;
  // Both conditions count: a photo look in a scene without a photo takes the other branch and gets
  // the row's flat background, so the canvas is not left unpainted.
  if (row.photo && scene.photo_path) {
    // The grey photo lies below; only darken its edges.
    write_canvas_gradient(body, "pshade", 0.5f * w, 0.46f * h, 1.1f * w, 0.95f * h / (1.1f * w),
                          "<stop offset=\"0\" stop-color=\"#000\" stop-opacity=\"0.12\"/>"
                          "<stop offset=\"1\" stop-color=\"#000\" stop-opacity=\"0.5\"/>",
                          frame);
  } else {
    write_rect(body, 0, 0, w, h, 0, row.background);
    if (row.radial_shade) {
      write_canvas_gradient(body, "pgrad", 0.38f * w, 0.44f * h, 1.1f * w, 0.9f * h / (1.1f * w),
                            "<stop offset=\"0\" stop-color=\"#1b1b1e\"/>"
                            "<stop offset=\"0.58\" stop-color=\"#0c0c0d\"/>"
                            "<stop offset=\"1\" stop-color=\"#060607\"/>",
                            frame);
    }
  }
  // The photo look is asked first, so it gets no grain even when it is marked dark or when its
  // photo is absent and the flat background was painted.
  layers.grain = row.photo ? kGrainNone : row.dark ? kGrainLighten : kGrainDarken;
}

// Height the caption adds below the text and its margin. It has to cover what write_caption draws:
// at scale 1 the centred caption has its baseline at 68 of 80, the left-aligned one at about 47 of
// 56. compose_poster counts it both when fitting and when centring the block.
float caption_gap(const PosterLookStyle& row, bool has_caption, float scale) {
  if (!has_caption) return 0;
  return (row.centred ? 80.0f : 56.0f) * scale;
}

// Lines holding a stressed word; when more than half the lines do, only those with a first pick.
std::vector<bool> emphasis_lines(const std::vector<PosterLine>& lines) {
  std::vector<bool> any(lines.size(), false);
  std::vector<bool> first(lines.size(), false);
  std::size_t count = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (const PosterRun& r : lines[i].runs) {
      if (!r.stressed) continue;
      any[i] = true;
      if (r.pick == 0) first[i] = true;
    }
    if (any[i]) ++count;
  }
  // With four lines the limit is two, so three stressed lines fall back to those with pick 0. The
  // floor of 1 matters for a single line: half of it rounds to 0, and its one stressed line would
  // already count as too many.
  return count > std::max<std::size_t>(lines.size() / 2, 1) ? first : any;
}

// Sets only the fill, outline and highlight of the runs, not their places, so it can run after the
// layout is final. It must run before write_poster_words, which reads these fields. The box
// decoration is settled first and leaves the function, so no accent or marker is used with it.
void colour_words(PosterTextLayout& layout, const PosterLookStyle& row,
                  const PosterColours& colours) {
  auto& lines = layout.lines;
  if (row.decoration == PosterDecoration::Box) {
    // The last line stands on the ink bar.
    if (lines.size() > 1) {
      // Background-coloured words are readable only on the bar that write_decoration draws for two
      // or more lines; the two conditions must stay the same.
      for (PosterRun& r : lines.back().runs) r.fill = colours.base.background;
    }
    return;
  }
  const std::string& accent = colours.base.accent;
  // Asks the layout's style rather than the row's, because a segments look whose words did not fit
  // comes back as a stack.
  switch (layout.style) {
    case PosterStyle::Segments:
      for (PosterLine& line : lines) {
        // Later stressed lines stay in plain ink; only the first one is outlined.
        if (line.line_kind != PosterLineKind::FirstStressed) continue;
        for (PosterRun& r : line.runs) r.outlined = true;
      }
      break;
    case PosterStyle::Stack: {
      // One starred run anywhere switches the whole poster to colouring stressed runs alone.
      // Without one, the chosen lines are coloured as a whole, including their unstressed words.
      bool starred = false;
      for (const PosterLine& line : lines) {
        for (const PosterRun& r : line.runs) starred = starred || r.starred;
      }
      const std::vector<bool> emphasis = emphasis_lines(lines);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        for (PosterRun& r : lines[i].runs) {
          if (starred ? r.stressed : emphasis[i]) r.fill = accent;
        }
      }
      break;
    }
    case PosterStyle::Uniform:
      // Without the photo look a uniform poster keeps its words in ink, stressed or not.
      if (!row.photo) break;
      for (PosterLine& line : lines) {
        for (PosterRun& r : line.runs) {
          if (r.stressed) r.fill = accent;
        }
      }
      break;
    case PosterStyle::Marker: {
      // Kept outside both loops so that the two marks alternate through the whole text: the first,
      // second and third stressed runs get mark1, mark2 and mark1 even across a line break.
      bool second = false;
      for (PosterLine& line : lines) {
        for (PosterRun& r : line.runs) {
          if (!r.stressed) continue;
          r.highlight = second ? colours.mark2 : colours.mark1;
          second = !second;
        }
      }
      break;
    }
  }
}

// x0 and y0 are the top left corner of the text and m is the margin around it. It is written
// before the words so that the bar lies under the last line.
void write_decoration(std::string& body, const PosterTextLayout& layout, const PosterLookStyle& row,
                      const std::string& ink, float x0, float y0, float m) {
  const float x1 = x0 - m;
  const float y1 = y0 - m;
  const float fw = layout.width + 2 * m;
  const float fh = layout.height + 2 * m;
  const float s = layout.scale;
  if (row.decoration == PosterDecoration::Frame) {
    // Two open corners, one at the top left and one at the bottom right. For a frame of 1000 by
    // 500 at the origin the path runs from (0, 220) up to the top and right to 520, then from
    // (1000, 280) down to the bottom and left to 480.
    body += fmt::format(
        "<path d=\"M{:.1f} {:.1f}V{:.1f}H{:.1f}M{:.1f} {:.1f}V{:.1f}H{:.1f}\" fill=\"none\"", x1,
        y1 + 0.44f * fh, y1, x1 + 0.52f * fw, x1 + fw, y1 + 0.56f * fh, y1 + fh, x1 + 0.48f * fw);
    svg_detail::attr(body, "stroke", ink);
    svg_detail::attr(body, "stroke-width", 9 * s, 1);
    body += "/>";
  } else if (row.decoration == PosterDecoration::Box && layout.lines.size() >= 2) {
    const PosterLine& last = layout.lines.back();
    // The outline ends halfway down the last line, where the bar hides its lower edge. With scale
    // 1, top 300 and baseline 400, measured from y0, the edge lies at 350 and the bar spans 280 to
    // 420.
    write_stroked_rect(body, x1, y1, fw, (last.top + last.baseline) / 2 + m, 0, ink, 7 * s);
    write_rect(body, x0 - 0.45f * m, y0 + last.top - 20 * s, layout.width + 0.9f * m,
               40 * s + (last.baseline - last.top), 0, ink);
  }
}

// Makes the start of an attribute list; svg_detail::attr brings its own blank, so further
// attributes can be appended directly.
std::string fill_attribute(std::string_view colour) {
  std::string out;
  svg_detail::attr(out, "fill", colour);
  return out.substr(1);  // without the leading blank
}

// Adds x0 and y0 to places that place_poster_lines worked out relative to the block. Nothing is
// measured here, so family, weight, size and tracking must be those of the layout or the runs
// would overlap or drift apart.
void write_poster_words(std::string& body, const PosterTextLayout& layout,
                        const PosterColours& colours, float x0, float y0) {
  const std::string& bg = colours.base.background;
  const std::string& ink = colours.base.ink;
  const float cap = layout.cap_height;
  for (const PosterLine& line : layout.lines) {
    TextStyle style =
        default_text_style(layout.families, line.size, static_cast<std::uint16_t>(layout.weight));
    style.letter_spacing = line.tracking.value_or(layout.tracking);
    const float size = line.size;
    const float y = y0 + line.baseline;
    for (const PosterRun& run : line.runs) {
      const float x = x0 + line.x + run.x;
      if (run.highlight) {
        // Written before the word so that it lies beneath. For size 100 and cap height 0.7 it
        // reaches 16.8 above the capitals and 16.8 below the baseline, and 14 past the run on both
        // sides.
        write_rect(body, x - 0.14f * size, y - cap * size - 0.168f * size, run.width + 0.28f * size,
                   cap * size + 0.336f * size, 0.07f * size, *run.highlight);
      }
      if (run.outlined) {
        // The word is set twice. The stroke is centred on the letter edges, and the second copy in
        // the background colour covers its inner half, which leaves an ink line of about 0.05 of
        // the size outside the letters.
        std::string outline = fill_attribute(bg);
        svg_detail::attr(outline, "stroke", ink);
        svg_detail::attr(outline, "stroke-width", 0.1f * size, 2);
        outline += " stroke-linejoin=\"round\"";
        write_text_raw(body, x, y, run.text, TextAnchor::Start, style, outline);
        write_text_raw(body, x, y, run.text, TextAnchor::Start, style, fill_attribute(bg));
      } else {
        write_text_raw(body, x, y, run.text, TextAnchor::Start, style,
                       fill_attribute(run.fill.value_or(ink)));
      }
    }
  }
}

// bottom is the lower edge of the text including the decoration margin, and the offsets below
// count from there. They must stay within caption_gap.
void write_caption(std::string& body, const std::string& caption, const PosterTextLayout& layout,
                   const PosterLookStyle& row, const PosterColours& colours,
                   const PosterTextBox& box, float x0, float bottom) {
  const float s = layout.scale;
  const std::string colour =
      mix_colours(colours.base.ink, colours.base.background, row.photo ? 0.86f : 0.74f);
  TextStyle style = layout.bangla ? default_text_style("Anek Bangla, Tiro Bangla", 20, 600)
                                  : default_text_style("Inter, Tiro Bangla", 14, 600);
  // Latin captions are spaced out and set in capitals; Bangla text keeps its form and normal
  // spacing.
  if (!layout.bangla) style.letter_spacing = 0.17f;
  // The floor stops the caption from shrinking with the rest: at scale 0.6 the Latin size would be
  // 8.4 and becomes 11. The rule has a floor of 2 in the same way.
  style.size = std::max(style.size * s, 11.0f);
  const std::string text = layout.bangla ? caption : poster_upper(caption);
  const float rule_h = std::max(2 * s, 2.0f);
  const std::string& accent = colours.base.accent;
  if (row.centred) {
    write_rect(body, box.centre_x - 28 * s, bottom + 34 * s, 56 * s, rule_h, 0, accent);
    write_text_raw(body, box.centre_x, bottom + 68 * s, text, TextAnchor::Middle, style,
                   fill_attribute(colour));
  } else {
    const float rule_y = bottom + 42 * s;
    write_rect(body, x0, rule_y, 28 * s, rule_h, 0, accent);
    // The text starts 14 * s after the rule's end. Its baseline is lowered by 0.36 of the size so
    // that the rule meets the letters near their middle.
    write_text_raw(body, x0 + 42 * s, rule_y + 0.36f * style.size, text, TextAnchor::Start, style,
                   fill_attribute(colour));
  }
}

// The group of colours the calendar panel is drawn with: the scene's own when it already is the
// look's, else a copy carrying the look's.
void write_poster_calendar(ComposedLayers& layers, const Scene& scene, const ComposeFrame& frame,
                           const FontContext& fonts, std::uint8_t look) {
  const LookPalette want = look_palette(Template::D, look);
  // Saves the copy in the usual match. A colour field added to the palette must be compared here
  // too, or a scene differing only in that field would be drawn with its own value.
  const bool same =
      scene.look_colours == want.look_colours && scene.text_colour == want.text_colour &&
      scene.panel_colour == want.panel_colour && scene.soft_opacity == want.soft_opacity &&
      scene.muted_opacity == want.muted_opacity && scene.dim_opacity == want.dim_opacity &&
      scene.faint_opacity == want.faint_opacity && scene.poster_palette == want.poster_palette &&
      scene.today_glow == want.today_glow;
  if (same) {
    write_calendar_panel(layers, scene, frame, fonts);
    return;
  }
  Scene copy = clone_scene(scene);
  set_colour_group(copy, want);
  write_calendar_panel(layers, copy, frame, fonts);
}

}  // namespace

// A square canvas counts as landscape, since portrait needs the width to be smaller. Portrait
// boxes use fixed side margins of 72 and allow a scale of 1.3; landscape ones follow the frame's
// margins and stop at 1.
PosterTextBox poster_text_box(const Scene& scene, const ComposeFrame& frame) {
  const float w = frame.width;
  const float h = frame.height;
  const bool portrait = w < h;
  PosterTextBox box;
  if (calendar_layout(scene)) {
    if (portrait) {
      const float t = calendar_panel_size(scene, frame).y;
      // Centres between 72 and 41 above the panel's top t, then moves up by 40: for t = 900 that
      // is (72 + 859) / 2 - 40 = 425.5.
      box = {72, w - 72, w / 2, (t + 72 - 41) / 2 - 40, 1.3f};
    } else {
      box.left = frame.left;
      // Ends the box 548 short of the right margin, on the side left to the calendar: a width of
      // 1920 with a margin of 72 gives 1300.
      box.right = w - frame.right_margin - 548;
      box.centre_x = (box.left + box.right) / 2;
      box.centre_y = (h + 72 - frame.bottom_margin) / 2;
      box.box_scale = 1.0f;
    }
    return box;
  }
  if (portrait) return {72, w - 72, w / 2, frame.centre_y, 1.3f};
  box.left = frame.left;
  box.right = w - frame.right_margin;
  box.centre_x = (box.left + box.right) / 2;
  // Raised by 16 in the layout that also carries the date strip at the bottom.
  box.centre_y = full_layout(scene) ? frame.centre_y - 16 : frame.centre_y;
  box.box_scale = 1.0f;
  return box;
}

std::optional<std::string> poster_caption(const Quote& quote) {
  const std::string_view author = trim_white_space(quote.author);
  if (quote.origin == "motto" || author.empty()) return std::nullopt;
  // The comparison is exact after trimming: " Me " is dropped, "me" is kept, and the user's own
  // quote under another name keeps its caption.
  if (quote.origin == "mine" && author == "Me") return std::nullopt;
  return std::string(author);
}

// Only searches and draws nothing; the caller passes the result to draw_resolutions_panel later.
// The order of lefts is the order of preference, and an empty list gives no slot.
std::optional<PanelLayout> place_poster_resolutions(const ComposedLayers& layers,
                                                    const ResolutionsPanel& model,
                                                    const FontContext& fonts,
                                                    std::span<const float> lefts, float right,
                                                    float top, float bottom, bool portrait) {
  // The panel may use the lower half of the range: from 100 to 900 the slot runs from 500 to 900,
  // with the panel aligned to its bottom.
  const float h = (bottom - top) / 2;
  const bool line = model.style == Style::Line;
  for (const float x : lefts) {
    PanelSlot slot;
    slot.x = x;
    slot.y = bottom - h;
    slot.min_width = 400;
    slot.width = right - x;
    slot.height = h;
    slot.valign = PanelAlign::Bottom;
    if (portrait && line) {
      // For the centred stack x is the middle of the range, not its left edge.
      slot.x = (right + x) / 2;
      slot.shape = PanelShape::Stack;
      slot.centred = true;
    } else if (portrait) {
      slot.shape = PanelShape::Column;
    } else {
      slot.shape = line ? PanelShape::Band : PanelShape::Row;
    }
    const bool glass = !slot.centred && model.style == Style::Glass;
    if (auto placed = fit_panel_in_slot(layers, model, slot, glass, false, fonts)) return placed;
  }
  return std::nullopt;
}

void compose_poster(ComposedLayers& layers, const Scene& scene, const ComposeFrame& frame,
                    const FontContext& fonts) {
  // A frame the caller has already set is kept; five zeros count as not set.
  if (layers.frame == std::array<float, 5>{}) layers.frame = layers_frame(frame);
  const std::optional<std::string_view> text = poster_text(scene);
  const bool bangla = scene.quote && scene.quote->lang == "bn";
  const bool portrait = frame.width < frame.height;
  const std::optional<std::string> caption =
      text ? poster_caption(*scene.quote) : std::optional<std::string>{};

  // Text box and layout.
  PosterTextBox box = poster_text_box(scene, frame);
  const std::uint8_t look = look_index(scene.look);
  const float box_width = box.right - box.left;
  std::optional<PosterTextLayout> layout;
  if (text) layout = layout_poster_text(*text, bangla, look, box.box_scale, box_width, fonts);
  // Looks at the current layout on each call, because layout_poster_text may have switched to the
  // stack look and the fitting below may replace the layout.
  auto row_of = [&]() -> const PosterLookStyle& {
    return poster_look_style(layout ? layout->look_index : look);
  };
  // Takes the layout as an argument since the trial layouts need their own margin: a smaller try
  // can come back with another look.
  auto margin_of = [&](const PosterTextLayout& l) {
    return decoration_margin(poster_look_style(l.look_index).decoration) * l.scale;
  };
  auto gap_of = [&](const PosterTextLayout& l) {
    return caption_gap(poster_look_style(l.look_index), caption.has_value(), l.scale);
  };

  // Resolutions slot above the bottom limit; the text gives way to it, or the slot is dropped.
  const std::optional<ResolutionsPanel>& model = scene.resolutions;
  std::optional<PanelLayout> slot;
  if (model && scene.content_mode != ContentMode::Photo) {
    std::vector<float> lefts = {box.left};
    if (!portrait && layout) {
      // Left edge of the decorated text, tried after the box edge so that the panel can line up
      // with the words. With centre 950, width 1000 and margin 50 it is 400.
      const float edge = box.centre_x - layout->width / 2 - margin_of(*layout);
      if (edge > box.left) lefts.push_back(edge);
    }
    const float top = work_top(scene) + 72;
    float bottom = frame.height - frame.bottom_margin;
    if (portrait && calendar_layout(scene)) {
      bottom = calendar_panel_size(scene, frame).y - 41 - 48;
    } else if (full_layout(scene)) {
      // The date strip fills the 14 above the bottom margin; 32 more keep the panel clear of it.
      bottom = frame.height - frame.bottom_margin - 14 - 32;
    }
    slot = place_poster_resolutions(layers, *model, fonts, lefts, box.right, top, bottom, portrait);
    if (slot && layout) {
      // Seven layouts at the most: the first one and six smaller ones.
      constexpr int kTries = 7;
      // Height left for the text when it ends 40 above the slot.
      const float room = (slot->y - 40) - top;
      float scale = box.box_scale;
      std::optional<PosterTextLayout> tried = layout;
      bool fitted = false;
      for (int attempt = 1;; ++attempt) {
        const float need = tried->height + 2 * margin_of(*tried) + gap_of(*tried);
        if (need <= room) {
          // Moves the text up if it would reach into the slot's distance, but not down.
          box.centre_y = std::min(box.centre_y, slot->y - 40 - need / 2);
          fitted = true;
          break;
        }
        if (attempt == kTries) break;
        // This is the upper limit handed to the layout. While the box width already holds the
        // layout below it, a step can return the same layout; from 1.0 the seventh try is at about
        // 0.53.
        scale *= 0.9f;
        tried = layout_poster_text(*text, bangla, look, scale, box_width, fonts);
      }
      if (fitted) {
        layout = std::move(tried);
      } else {
        // The text wins: layout and box.centre_y were not touched by the failed tries, so it is
        // drawn at its first size and place.
        slot.reset();
      }
    }
  }

  // Must follow the fitting, which can replace the layout and with it the look.
  const PosterLookStyle& row = row_of();
  const PosterColours colours = poster_colours(scene, row);
  write_poster_background(layers, scene, frame, row);

  std::string& body = layers.layer2_svg;
  if (layout) {
    const float m = margin_of(*layout);
    const float c = gap_of(*layout);
    const float x0 = box.centre_x - layout->width / 2;
    // Centres text, margins and caption as one block. Height 300, margin 20 and gap 56 make 396;
    // around 500 the block starts at 302 and the text at 322.
    const float y0 = box.centre_y - (layout->height + 2 * m + c) / 2 + m;
    colour_words(*layout, row, colours);
    write_decoration(body, *layout, row, colours.base.ink, x0, y0, m);
    write_poster_words(body, *layout, colours, x0, y0);
    if (caption) {
      write_caption(body, *caption, *layout, row, colours, box, x0, y0 + layout->height + m);
    }
    add_block(layers, "poster", x0 - m, y0 - m, layout->width + 2 * m, layout->height + 2 * m + c);
  }

  if (calendar_layout(scene)) {
    // Passes the index of the row in use, not the scene's look, so that the panel matches a poster
    // that fell back to the stack look.
    write_poster_calendar(layers, scene, frame, fonts, row.index);
  } else if (full_layout(scene)) {
    write_poster_date_strip(layers, scene, frame, fonts, colours.base);
  }

  if (row.photo) {
    write_footer_lines(layers, scene, frame, fonts, "#fff", true);
  } else {
    write_footer_lines(layers, scene, frame, fonts, row.ink, false);
  }

  // Without a slot a portrait poster leaves the panel to the general placement, which also serves
  // photo content; a landscape poster goes without it.
  if (model) {
    const ResolutionsContext context{colours.base.accent, 0, 0, false, row.dark};
    if (slot) {
      draw_resolutions_panel(layers, *model, *slot, context, fonts);
    } else if (portrait) {
      place_resolutions_panel(layers, scene, frame, fonts, context);
    }
  }
}

}  // namespace vt
