/*
 * Finds a free place for the resolutions panel on the canvas and draws it there.
 * place_resolutions_panel lists candidate slots in order of preference; fit_panel_in_slot measures
 * the panel at ever smaller settings, aligns it and checks it against the blocks already recorded
 * in the layers, and the first success is drawn. The other blocks must therefore be recorded
 * beforehand. Measuring and drawing are separate passes that repeat the same paddings and row
 * heights, so a change to one needs the same change in the other. shrink_strip_for_resolutions
 * uses the same measuring to report missing height.
 */
#include "render/resolutions_panel.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/layout/block_style.h"
#include "render/layout/fit_text.h"
#include "render/layout/glass_panel.h"
#include "render/layout/look_colours.h"
#include "render/svg_text.h"

namespace vt {
namespace {

// Line limits per period, indexed by the numeric value of Period; the last entry is the week's.
// From one row to the next a single limit falls by one, so the search gives up one line at a time,
// and no limit goes below 1.
constexpr std::array<LineLimits, 9> kLimitRows{{{3, 3, 5},
                                                {3, 3, 4},
                                                {3, 3, 3},
                                                {2, 3, 3},
                                                {2, 2, 3},
                                                {2, 2, 2},
                                                {1, 2, 2},
                                                {1, 1, 2},
                                                {1, 1, 1}}};
// Factors on the panel's own scale of size_px / 15, tried largest first: a size_px of 18 starts at
// 1.2 and goes down to 0.96.
constexpr std::array<float, 5> kScaleSteps{1, 0.95f, 0.9f, 0.85f, 0.8f};
// Title lengths in characters for the Band and Stack shapes, where a long title widens the panel
// instead of being fitted to a row.
constexpr std::array<std::size_t, 5> kTitleLengths{60, 40, 30, 24, 18};

// Header, bar and row measures of the column and row shapes, before scaling.
struct BodyMetrics {
  float header_size;
  float header_to_bar_a;  // the rule sits between a and b; the bar at a + b
  float header_to_bar_b;
  float bar_to_rows;
  float row_height;
  float title_size;
};
// The two header parts and the gap below the bar add up to 66, 56 and 60 for the three sets.
// try_measure and row_column_height hold these sums, and the row heights 32, 30 and 30, as plain
// numbers, so a change here has to be repeated there or the drawing no longer matches its measured
// rectangle.
constexpr BodyMetrics kColumnMetrics{26, 36, 12, 18, 32, 15.5f};
constexpr BodyMetrics kTerminalColumnMetrics{15, 26, 12, 18, 30, 15.5f};
constexpr BodyMetrics kRowMetrics{22, 33, 11, 16, 30, 15};

struct Ink {
  std::string text;
  bool light = true;
  std::string rule(float light_alpha, float dark_alpha) const {
    return light ? white_alpha(light_alpha) : "rgba(20,20,20," + format_number(dark_alpha, 3) + ")";
  }
  float dim() const { return light ? 0.72f : 0.64f; }
};

Ink ink_of(const ResolutionsContext& context) {
  return Ink{context.light_ink ? "#fff" : "#141414", context.light_ink};
}

std::uint32_t kind_index(Period kind) { return static_cast<std::uint32_t>(kind); }

// At least one row is counted, because a period without lines still draws an "All done" row.
std::size_t shown_rows(const PanelPeriod& period, std::uint32_t limit) {
  return std::max<std::size_t>(std::min<std::size_t>(period.lines.size(), limit), 1);
}

// Room for the "+N more" line, before scaling: seven lines under a limit of 5 show five rows and
// add 26, the same step write_body takes after its last row.
float cut_height(const PanelPeriod& period, std::uint32_t limit) {
  return period.lines.size() > limit ? 26.0f : 0.0f;
}

bool overlaps(float x, float y, float w, float h, const BlockRect& b) {
  return x < b.x + b.width && b.x < x + w && y < b.y + b.height && b.y < y + h;
}

// The rectangle must keep 59.5 from both sides, not rise above the top edge, end at least 10 above
// frame[4] and overlap no recorded block. On a canvas 1920 wide it may reach from 59.5 to 1860.5.
bool accepted(const ComposedLayers& layers, float x, float y, float w, float h) {
  const float canvas_w = layers.frame[0];
  const float work_bottom = layers.frame[4];
  if (x < 59.5f || x + w > canvas_w - 59.5f || y < 0 || y + h > work_bottom - 10) return false;
  return std::none_of(layers.blocks.begin(), layers.blocks.end(),
                      [&](const BlockRect& b) { return overlaps(x, y, w, h, b); });
}

// The family factor that turns a baseline into the y the text writer expects.
float baseline_y(float baseline, const TextStyle& style) {
  return baseline - baseline_factor(style.family) * style.size;
}

struct BandTexts {
  std::string title;
  std::string count;  // empty without a count
  bool all_done = false;
};

TextStyle band_title_style(const std::string& ink, bool terminal, float m) {
  return terminal ? block_style(ink, kMonoFamily, 15 * m, 400)
                  : block_style(ink, kInterFamily, 15 * m, 500);
}

TextStyle count_style(const std::string& ink, float m) {
  return block_style(ink, kMonoMediumFamily, 12.5f * m, 500);
}

// Picks the first line not yet done and cuts it to title_chars. An empty list ends up at "all
// done" just like a fully finished one, so callers have a title to draw in both cases.
BandTexts first_open_texts(const std::vector<PanelLine>& lines, std::size_t title_chars) {
  for (const auto& line : lines) {
    if (line.done) continue;
    BandTexts t{truncate_chars(line.text, title_chars), "", false};
    if (line.counted) t.count = fmt::format("{}/{}", line.count, line.target);
    return t;
  }
  return BandTexts{"all done", "", true};
}

TextStyle tab_style_with_ink(float m, const ResolutionsContext& context) {
  const std::string colour =
      context.light_ink ? context.accent : mix_colours(context.accent, "#000000", 0.74f);
  return block_style(colour, kSoraFamily, 11.5f * m, 600, 0.18f);
}

const BodyMetrics& body_metrics(PanelShape shape, bool terminal) {
  if (shape == PanelShape::Row) return kRowMetrics;
  return terminal ? kTerminalColumnMetrics : kColumnMetrics;
}

// Draws one period, from header through bar and rows to the "+N more" line, and returns the height
// used, already scaled by m. The Column shape adds that height to find where the next period
// starts; the Row shape ignores it.
float write_body(std::string& body, bool show_time_left, const PanelPeriod& period, bool terminal,
                 const BodyMetrics& bm, float m, float x, float y, float width, std::uint32_t limit,
                 const ResolutionsContext& context, const FontContext& fonts) {
  const Ink ink = ink_of(context);
  const float v = bm.header_size * m;
  const float hc = y + v / 2;
  float baseline = 0;
  float header_end = 0;
  if (terminal) {
    write_text_element(body, x, hc, "~/focus", TextAnchor::Start,
                       block_style("#8FD6B4", kMonoMediumFamily, v, 500), 1);
    // The offsets count 0.6 v per character: seven for "~/focus" and one space end at 4.8 v, and
    // the dollar sign with its space at 6 v, where the command starts. Another header text or a
    // font of different advance needs new offsets.
    write_text_element(body, x + 4.8f * v, hc, "$", TextAnchor::Start,
                       block_style(ink.text, kMonoFamily, v, 400), ink.light ? 0.5f : 0.46f);
    const char* kind = period.kind == Period::Year    ? "year"
                       : period.kind == Period::Month ? "month"
                                                      : "week";
    const std::string command = fmt::format("resolve --{} {}", kind, period.term);
    const TextStyle command_style = block_style(ink.text, kMonoMediumFamily, v, 500);
    write_text_element(body, x + 6 * v, hc, command, TextAnchor::Start, command_style, 1);
    header_end = x + 6 * v + measure_text(fonts, command, command_style);
    baseline = hc + 0.375f * v;
  } else {
    const TextStyle label_style = block_style(ink.text, kSoraFamily, v, 600, -0.012f);
    write_text_element(body, x, hc, period.label, TextAnchor::Start, label_style, 1);
    header_end = x + measure_text(fonts, period.label, label_style);
    baseline = hc + 0.34f * v;
  }
  const float rows_top = y + (bm.header_to_bar_a + bm.header_to_bar_b + bm.bar_to_rows) * m;
  if (show_time_left) {
    const std::string left = period.left < 1    ? std::string("last day")
                             : period.left == 1 ? std::string("1 day left")
                                                : fmt::format("{} days left", period.left);
    const TextStyle left_style = block_style(ink.text, kMonoFamily, 12.5f * m, 400, 0.04f);
    // On a narrow panel the days-left text would run into the header: the bar still shows it.
    if (header_end + 10 * m <= x + width - measure_text(fonts, left, left_style)) {
      // 4.6875 is 0.375 of the 12.5 text size, which turns the header's baseline back into a
      // vertical centre for this smaller text.
      write_text_element(body, x + width, baseline - 4.6875f * m, left, TextAnchor::End, left_style,
                         ink.light ? 0.86f : 0.7f);
    }
    const float yb = y + (bm.header_to_bar_a + bm.header_to_bar_b) * m;
    write_rect(body, x, yb, width, 3 * m, 2 * m, ink.rule(0.26f, 0.14f));
    // A period of zero days counts as one to avoid dividing by zero, and the clamp keeps the knob
    // on the bar when gone is negative or exceeds days. With 10 of 40 days gone, a quarter is
    // filled.
    const float share = std::clamp(static_cast<float>(period.gone) /
                                       static_cast<float>(std::max<std::int64_t>(period.days, 1)),
                                   0.0f, 1.0f);
    write_rect(body, x, yb, width * share, 3 * m, 2 * m, ink.rule(0.88f, 0.74f));
    write_circle(body, x + width * share, yb + 1.5f * m, 4 * m, context.accent);
  } else {
    write_rect(body, x, y + (bm.header_to_bar_a + 1 + bm.header_to_bar_b) * m, width, m, 0,
               ink.rule(0.2f, 0.18f));
  }

  const float row_h = bm.row_height * m;
  const float title_size = bm.title_size * m;
  const float tx = x + (terminal ? 39 : 29) * m;
  // Since shown can't exceed the number of lines, the unsigned subtraction for hidden can't wrap.
  // A limit of 0 is raised to 1.
  const std::size_t shown =
      std::min<std::size_t>(period.lines.size(), std::max<std::uint32_t>(limit, 1));
  const std::size_t hidden = period.lines.size() - shown;
  const TextStyle title_style = terminal ? block_style(ink.text, kMonoFamily, title_size, 400)
                                         : block_style(ink.text, kInterFamily, title_size, 500);
  const std::size_t rows = period.lines.empty() ? 1 : shown;
  for (std::size_t i = 0; i < rows; ++i) {
    const bool all_done_row = period.lines.empty();
    const PanelLine* line = all_done_row ? nullptr : &period.lines[i];
    const bool done = all_done_row || line->done;
    const float cy = rows_top + (static_cast<float>(i) + 0.5f) * row_h;
    if (terminal) {
      write_text_element(
          body, x, cy, done ? "[x]" : "[ ]", TextAnchor::Start,
          block_style(done ? context.accent : ink.text, kMonoFamily, title_size, 400),
          done ? 1 : ink.dim());
    } else if (done) {
      write_circle(body, x + 9 * m, cy, 8.6f * m, context.accent);
      // The tick is drawn in an 18-unit box, so moving it up by 9 m from the row's centre and
      // scaling by m centres that box on the circle at x + 9 m.
      body += "<path d=\"M5.3 9.4l2.5 2.5 4.9-5.3\" transform=\"translate(" + format_number(x, 2) +
              " " + format_number(cy - 9 * m, 2) + ") scale(" + format_number(m, 4) +
              ")\" fill=\"none\" stroke=\"#1b0d03\" stroke-width=\"1.9\" "
              "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>";
    } else {
      write_stroked_circle(body, x + 9 * m, cy, 7.75f * m, ink.rule(0.72f, 0.72f), 1.5f * m);
    }
    // The title gets what is left of the row after the count and a gap of 11 m, so a counted line
    // may be cut earlier than an uncounted one.
    float room = x + width - tx;
    if (line && line->counted) {
      const std::string count = fmt::format("{}/{}", line->count, line->target);
      const TextStyle cs = count_style(ink.text, m);
      write_text_element(body, x + width, cy, count, TextAnchor::End, cs, ink.dim());
      room -= measure_text(fonts, count, cs) + 11 * m;
    }
    const std::string title = all_done_row
                                  ? std::string("All done")
                                  : fit_text_to_width(fonts, line->text, title_style, room);
    write_text_element(body, tx, cy, title, TextAnchor::Start, title_style, done ? ink.dim() : 1);
  }
  float bottom = rows_top + static_cast<float>(rows) * row_h;
  if (hidden > 0) {
    write_text_element(body, tx, bottom + 13 * m, fmt::format("+{} more", hidden),
                       TextAnchor::Start, block_style(ink.text, kMonoFamily, 12.5f * m, 400),
                       ink.dim());
    bottom += 26 * m;
  }
  return bottom - y;
}

// Adds the pieces that write_band_group places: tab, 10 m, title, and for a counted line another
// 10 m and the count. Both must be given the same title_chars and m, or the groups drawn drift
// from the measured width.
float group_width(const PanelPeriod& period, bool terminal, const FontContext& fonts, float m,
                  std::size_t title_chars, const ResolutionsContext& context) {
  const BandTexts t = first_open_texts(period.lines, title_chars);
  const std::string ink = context.light_ink ? "#fff" : "#141414";
  float w = 10 * m + measure_text(fonts, period.tab, tab_style_with_ink(m, context)) +
            measure_text(fonts, t.title, band_title_style(ink, terminal, m));
  if (!t.count.empty()) w += measure_text(fonts, t.count, count_style(ink, m)) + 10 * m;
  return w;
}

void write_band_group(std::string& body, const PanelPeriod& period, bool terminal, float m, float x,
                      float y, std::size_t title_chars, const ResolutionsContext& context,
                      const FontContext& fonts) {
  const Ink ink = ink_of(context);
  // One baseline is shared by tab, title and count, since their fonts and sizes differ and
  // aligning their centres would leave the letters uneven. Half of the 18.75 m row plus 5.46 m
  // puts it 14.835 m below y; the terminal font uses 5.625 m instead.
  const float bl = y + 9.375f * m + (terminal ? 5.625f : 5.46f) * m;
  const BandTexts t = first_open_texts(period.lines, title_chars);
  const TextStyle tab = tab_style_with_ink(m, context);
  write_text_element(body, x, baseline_y(bl, tab), period.tab, TextAnchor::Start, tab, 1);
  const float title_x = x + measure_text(fonts, period.tab, tab) + 10 * m;
  const TextStyle ts = band_title_style(ink.text, terminal, m);
  write_text_element(body, title_x, baseline_y(bl, ts), t.title, TextAnchor::Start, ts,
                     t.all_done ? ink.dim() : 1);
  if (!t.count.empty()) {
    const TextStyle cs = count_style(ink.text, m);
    write_text_element(body, title_x + measure_text(fonts, t.title, ts) + 10 * m,
                       baseline_y(bl, cs), t.count, TextAnchor::Start, cs, ink.dim());
  }
}

// The measuring context only needs the accent's presence for widths; widths never depend on the
// ink colour, so measuring uses the light ink.
ResolutionsContext measuring_context() { return ResolutionsContext{"#F47B2A", 0, 0, true, true}; }

// With five lines and a limit of 3 this gives 90 for the rows, 60 for the header part and 26 for
// the cut line, 176 in all before scaling.
float row_column_height(const PanelPeriod& period, std::uint32_t limit) {
  return 30 * static_cast<float>(shown_rows(period, limit)) + 60 + cut_height(period, limit);
}

std::optional<PanelLayout> try_measure(const ResolutionsPanel& model, const PanelFlags& flags,
                                       const FontContext& fonts, float min_width, float max_width,
                                       float max_height, const LineLimits& limits,
                                       std::size_t title_chars, float m) {
  PanelLayout out;
  out.limits = limits;
  out.title_chars = title_chars;
  out.scale = m;
  out.glass = flags.glass;
  out.terminal = flags.terminal;
  out.centred = flags.centred;
  out.shape = flags.shape;
  const float periods = static_cast<float>(model.periods.size());
  const ResolutionsContext ctx = measuring_context();
  switch (flags.shape) {
    case PanelShape::Column: {
      // Here min_width is the wanted width before scaling, reduced when the scaled panel would
      // exceed max_width: with 400 wanted and 500 available, scale 1 keeps 400 and scale 1.6
      // leaves 312.5. Below 260 the combination is refused.
      const float b = std::min(min_width, max_width / m);
      if (b < 260) return std::nullopt;
      const float row_h = flags.terminal ? 30 : 32;
      const float header = flags.terminal ? 56 : 66;
      float sum = 0;
      for (const auto& p : model.periods) {
        const std::uint32_t limit = limits[kind_index(p.kind)];
        sum += static_cast<float>(shown_rows(p, limit)) * row_h + header + cut_height(p, limit);
      }
      out.base_width = b;
      out.width = m * b;
      // The 27 is the gap between periods and the 46 the plate's padding, of which 26 lies at the
      // top. Two periods of three rows, with nothing cut and no terminal, take 2 * 162 + 27 = 351
      // before scaling and without a plate.
      out.height = m * ((periods - 1) * 27 + sum + (flags.glass ? 46 : 0));
      break;
    }
    case PanelShape::Row: {
      float tallest = 0;
      for (const auto& p : model.periods) {
        tallest = std::max(tallest, row_column_height(p, limits[kind_index(p.kind)]));
      }
      out.height = m * ((flags.glass ? 42 : 0) + tallest);
      // A column is 244 of content with 28 on both sides, 300 together. Without plate or centring
      // the first one starts flush at x and drops its left 28, so three columns take 872 instead
      // of 900.
      out.width = m * (flags.glass || flags.centred ? 300 * periods : 272 + 300 * (periods - 1));
      break;
    }
    case PanelShape::Band: {
      const float lead = flags.glass || flags.centred ? 44 : 22;
      float groups = 0;
      for (const auto& p : model.periods) {
        groups += group_width(p, flags.terminal, fonts, m, title_chars, ctx);
      }
      out.height = m * (flags.glass ? 46.75f : 18.75f);
      out.width = (flags.glass ? 8 * m : 0) + lead * m + groups + (periods - 1) * 45 * m;
      break;
    }
    case PanelShape::Stack: {
      float widest = 0;
      for (const auto& p : model.periods) {
        widest = std::max(widest, group_width(p, flags.terminal, fonts, m, title_chars, ctx));
      }
      out.height = m * (18.75f * periods + 14 * (periods - 1) + (flags.glass ? 28 : 0));
      out.width = (flags.glass ? 52 : 44) * m + widest;
      break;
    }
  }
  // The 0.01 absorbs floating-point rounding, so a panel exactly as wide as its slot still passes.
  if (out.width <= max_width + 0.01f && out.height <= max_height + 0.01f) return out;
  return std::nullopt;
}

}  // namespace

// Sweeps the column from top to bottom for its tallest stretch free of blocks. Blocks that cross
// the column are padded by 40 above and below and sorted by start, so tracking the lowest end seen
// so far also deals with overlapping ones. With top 100, bottom 1000 and a block from 300 to 500,
// the gaps are 160 and 460, and the slot starts at 540. Of equal gaps the upper wins. A column
// with no room yields a height of zero or less.
PanelSlot free_column_slot(const std::vector<BlockRect>& blocks, const ComposeFrame& frame,
                           PanelShape shape, float size_px, float top, float bottom,
                           float column_width) {
  const float left = frame.left;
  const float right = frame.width - frame.right_margin;
  // The column grows with the type size: a size_px of 18 and a column_width of 400 give 480,
  // capped at the right margin. A Stack uses the full width.
  const float cr =
      shape == PanelShape::Stack ? right : std::min(left + size_px * column_width / 15, right);
  std::vector<std::pair<float, float>> busy;
  for (const auto& b : blocks) {
    if (b.x < cr && b.x + b.width > left) busy.emplace_back(b.y - 40, b.y + b.height + 40);
  }
  std::sort(busy.begin(), busy.end());
  float best_top = top;
  float best_len = -1;
  float f = top;
  auto consider = [&](float end) {
    if (end - f > best_len) {
      best_len = end - f;
      best_top = f;
    }
  };
  for (const auto& [start, end] : busy) {
    consider(std::min(start, bottom));
    f = std::max(f, end);
  }
  consider(bottom);
  PanelSlot slot;
  slot.x = shape == PanelShape::Stack ? (left + cr) / 2 : left;
  slot.y = best_top;
  slot.min_width = column_width;
  slot.width = cr - left;
  slot.height = best_len;
  slot.shape = shape;
  slot.valign = PanelAlign::Middle;
  slot.centred = shape == PanelShape::Stack;
  return slot;
}

std::optional<PanelSlot> strip_gap_slot(const std::vector<BlockRect>& blocks,
                                        const ComposeFrame& frame, float top, bool line_style) {
  const auto strip = find_block(blocks, "strip");
  if (!strip) return std::nullopt;
  const auto quote = find_block(blocks, "quote");
  // The gap runs from 32 below the quote to 20 above the strip. If those cross, the height turns
  // negative and fit_panel_in_slot refuses the slot.
  const float c = quote ? quote->y + quote->height + 32 : top;
  PanelSlot slot;
  slot.x = frame.width / 2;
  slot.y = c;
  slot.width = std::min(frame.width - 2 * std::max(frame.left, frame.right_margin), 1400.0f);
  slot.height = strip->y - 20 - c;
  slot.shape = line_style ? PanelShape::Band : PanelShape::Row;
  slot.valign = PanelAlign::Middle;
  slot.centred = true;
  return slot;
}

std::optional<PanelLayout> measure_resolutions_panel(const ResolutionsPanel& model,
                                                     const PanelFlags& flags,
                                                     const FontContext& fonts, float min_width,
                                                     float max_width, float max_height) {
  if (model.periods.empty()) return std::nullopt;
  const float e = static_cast<float>(model.size_px) / 15;
  const bool line_shape = flags.shape == PanelShape::Band || flags.shape == PanelShape::Stack;
  const std::size_t titles = line_shape ? kTitleLengths.size() : 1;
  std::size_t first_row = 0;
  std::size_t last_row = kLimitRows.size();
  if (flags.shape == PanelShape::Row) first_row = 2;  // week limits below 4
  if (line_shape) last_row = 1;
  // The nesting sets what is given up first: the scale shrinks to 0.8 before a line is dropped,
  // and the limits are run through before titles get shorter. Band and Stack show one line per
  // period and so need a single limits row, while measuring a Column or Row ignores title length,
  // so neither search repeats equal measurements.
  for (std::size_t t = 0; t < titles; ++t) {
    for (std::size_t r = first_row; r < last_row; ++r) {
      for (float step : kScaleSteps) {
        if (auto layout = try_measure(model, flags, fonts, min_width, max_width, max_height,
                                      kLimitRows[r], kTitleLengths[t], e * step)) {
          return layout;
        }
      }
    }
  }
  return std::nullopt;
}

std::optional<PanelLayout> fit_panel_in_slot(const ComposedLayers& layers,
                                             const ResolutionsPanel& model, const PanelSlot& slot,
                                             bool glass, bool terminal, const FontContext& fonts) {
  if (slot.width <= 0 || slot.height <= 0) return std::nullopt;
  auto layout =
      measure_resolutions_panel(model, PanelFlags{glass, terminal, slot.centred, slot.shape}, fonts,
                                slot.min_width, slot.width, slot.height);
  if (!layout) return std::nullopt;
  layout->x = slot.centred ? slot.x - layout->width / 2 : slot.x;
  layout->y = slot.y;
  if (slot.valign == PanelAlign::Middle) layout->y += (slot.height - layout->height) / 2;
  if (slot.valign == PanelAlign::Bottom) layout->y = slot.y + slot.height - layout->height;
  // Fitting by size isn't enough, since a slot may still meet another block or the canvas margins;
  // refusing here lets the caller go on to the next slot.
  if (!accepted(layers, layout->x, layout->y, layout->width, layout->height)) return std::nullopt;
  return layout;
}

void draw_resolutions_panel(ComposedLayers& layers, const ResolutionsPanel& model,
                            const PanelLayout& layout, const ResolutionsContext& context,
                            const FontContext& fonts) {
  const float x = layout.x;
  const float y = layout.y;
  const float w = layout.width;
  const float h = layout.height;
  const float m = layout.scale;
  // Checked again because the layout is passed in and blocks may have been added since it was
  // fitted.
  if (!accepted(layers, x, y, w, h)) return;
  const Ink ink = ink_of(context);
  // plate comes from the model's style, while the sizes were measured with layout.glass.
  // place_resolutions_panel sets both from the same style, and they must agree for the padding to
  // match.
  const bool plate = model.style == Style::Glass;
  const float radius = layout.shape == PanelShape::Band    ? h / 2
                       : layout.shape == PanelShape::Stack ? 24 * m
                       : layout.terminal                   ? 18 * m
                                                           : 24 * m;
  std::string* body = &layers.layer2_svg;
  if (plate && context.allow_plate) {
    write_glass_panel(layers, x, y, w, h, radius,
                      layout.terminal ? TintColour{20, 20, 22} : TintColour{12, 16, 26},
                      context.panel_opacity, 0.16f, 1.25f);
  } else if (plate) {
    write_rect(layers.layer2_svg, x, y, w, h, radius,
               context.light_ink ? "rgba(255,255,255,0.05)" : "rgba(255,255,255,0.52)");
    write_stroked_rect(layers.layer2_svg, x + 0.5f, y + 0.5f, w - 1, h - 1, radius,
                       context.light_ink ? "rgba(255,255,255,0.11)" : "rgba(0,0,0,0.1)", 1);
  } else {
    if (context.allow_plate && context.shadow_factor > 0) {
      layers.shapes.push_back(ShadowShape{x - 40 * m, y - 26 * m, w + 80 * m, h + 52 * m, 70 * m, 1,
                                          44 * m, 0.34f * context.shadow_factor});
    }
    if (context.allow_plate) body = &layers.text_b_svg;
  }

  switch (layout.shape) {
    case PanelShape::Column: {
      const float x0 = plate ? x + 28 * m : x;
      float yi = plate ? y + 26 * m : y;
      const float inner = plate ? (layout.base_width - 56) * m : w;
      const BodyMetrics& bm = body_metrics(PanelShape::Column, layout.terminal);
      for (const auto& p : model.periods) {
        yi += write_body(*body, model.time_left, p, layout.terminal, bm, m, x0, yi, inner,
                         layout.limits[kind_index(p.kind)], context, fonts) +
              27 * m;
      }
      break;
    }
    case PanelShape::Row: {
      const bool wide = layout.glass || layout.centred;
      const float top = y + (plate ? 24 * m : 0);
      float tallest = 0;
      for (const auto& p : model.periods) {
        tallest = std::max(tallest, row_column_height(p, layout.limits[kind_index(p.kind)]));
      }
      // Before scaling, a plated or centred panel has content from 28 to 272, a rule at 300 and
      // the next content from 328; otherwise all of these shift left by 28.
      float column_x = x + (wide ? 28 * m : 0);
      float xs = x + (wide ? 300 : 272) * m;
      for (std::size_t i = 0; i < model.periods.size(); ++i) {
        const PanelPeriod& p = model.periods[i];
        if (i > 0) {
          write_rect(*body, xs, top, m, m * tallest, 0, ink.rule(0.2f, 0.18f));
          column_x = xs + 28 * m;
          xs += 300 * m;
        }
        write_body(*body, model.time_left, p, layout.terminal, kRowMetrics, m, column_x, top,
                   244 * m, layout.limits[kind_index(p.kind)], context, fonts);
      }
      break;
    }
    case PanelShape::Band: {
      const float x0 = x + (plate ? 4 * m : 0);
      const float yr = y + (plate ? 14 * m : 0);
      float px = x0 + (layout.glass || layout.centred ? 22 * m : 0);
      for (std::size_t i = 0; i < model.periods.size(); ++i) {
        const PanelPeriod& p = model.periods[i];
        if (i > 0) {
          px += 22 * m;
          write_rect(*body, px, yr, m, 18.75f * m, 0, ink.rule(0.2f, 0.18f));
          px += 22 * m;
        }
        write_band_group(*body, p, layout.terminal, m, px, yr, layout.title_chars, context, fonts);
        px += group_width(p, layout.terminal, fonts, m, layout.title_chars, context);
      }
      break;
    }
    case PanelShape::Stack: {
      float yr = y + (plate ? 14 * m : 0);
      for (const auto& p : model.periods) {
        const float gw = group_width(p, layout.terminal, fonts, m, layout.title_chars, context);
        write_band_group(*body, p, layout.terminal, m, x + w / 2 - gw / 2, yr, layout.title_chars,
                         context, fonts);
        yr += 32.75f * m;
      }
      break;
    }
  }
  add_block(layers, "resolutions", x, y, w, h);
}

// Returns how much height the gap between quote and strip lacks for the panel, capped by the free
// room above the quote. With the quote from 300 to 500 and the strip at 700 the gap is 148; a
// panel 200 high lacks 52, which is returned if work_top leaves that much above. Portrait and
// photo scenes, and a panel too wide at its smallest setting, give 0.
float shrink_strip_for_resolutions(const ResolutionsPanel& model, const Scene& scene,
                                   const ComposeFrame& frame, const FontContext& fonts,
                                   float quote_y, float quote_height, float strip_y) {
  if (is_portrait(frame) || scene.content_mode == ContentMode::Photo) return 0;
  const bool line = model.style == Style::Line;
  const PanelFlags flags{model.style == Style::Glass, false, true,
                         line ? PanelShape::Band : PanelShape::Row};
  const float max_width =
      std::min(frame.width - 2 * std::max(frame.left, frame.right_margin), 1400.0f);
  // With unlimited height, width is the sole test, so the result is the height the panel wants and
  // not one squeezed into the present gap. min_width can be 0, as measuring a Row or Band doesn't
  // read it.
  const auto layout = measure_resolutions_panel(model, flags, fonts, 0, max_width,
                                                std::numeric_limits<float>::infinity());
  if (!layout) return 0;
  const float room_above = std::max(quote_y - (work_top(scene) + 72), 0.0f);
  const float need =
      std::max(layout->height - (strip_y - 20 - (quote_y + quote_height + 32)), 0.0f);
  return std::min(room_above, need);
}

// Collects slots, best first, and draws the panel in the first that takes it; if none does,
// nothing is drawn. Blocks named "quote", "panel", "strip" and "term" steer the slots, so they
// have to be in the layers already.
void place_resolutions_panel(ComposedLayers& layers, const Scene& scene, const ComposeFrame& frame,
                             const FontContext& fonts, const ResolutionsContext& context) {
  if (!scene.resolutions || scene.content_mode == ContentMode::Photo) return;
  const ResolutionsPanel& model = *scene.resolutions;
  const float top = 72 + work_top(scene);
  const float bottom = frame.height - frame.bottom_margin;
  const float right = frame.width - frame.right_margin;
  const float left = frame.left;
  const auto quote = find_block(layers.blocks, "quote");
  const float q = quote ? quote->y - 48 : bottom;
  const bool line = model.style == Style::Line;
  const bool calendar_mode =
      scene.content_mode == ContentMode::Full || scene.content_mode == ContentMode::Calendar;
  const float size_px = static_cast<float>(model.size_px);
  // The terminal header ("~/focus $ resolve --month november") needs the wider column.
  const float column_width = scene.template_ == Template::C ? 470 : 400;
  std::vector<PanelSlot> slots;

  if (is_portrait(frame)) {
    slots.push_back(free_column_slot(layers.blocks, frame,
                                     line ? PanelShape::Stack : PanelShape::Column, size_px, top,
                                     bottom, column_width));
  } else if (!line) {
    if (calendar_mode && scene.template_ == Template::A) {
      const auto panel = find_block(layers.blocks, "panel");
      // From 150 below the work area's top down to 48 above the quote, and across to 56 short of
      // the "panel" block, or to the right margin without one.
      PanelSlot s;
      s.x = left;
      s.y = work_top(scene) + 150;
      s.min_width = 400;
      s.width = (panel ? panel->x - 56 : right) - left;
      s.height = q - s.y;
      slots.push_back(s);
    } else if (calendar_mode && scene.template_ == Template::B) {
      if (auto s = strip_gap_slot(layers.blocks, frame, top, false)) slots.push_back(*s);
    } else if (calendar_mode && scene.template_ == Template::C) {
      if (const auto term = find_block(layers.blocks, "term")) {
        PanelSlot s;
        s.x = term->x + term->width + 76;
        s.y = term->y;
        s.min_width = 470;
        s.width = right - s.x;
        s.height = bottom - term->y;
        slots.push_back(s);
      }
    }
    slots.push_back(free_column_slot(layers.blocks, frame, PanelShape::Column, size_px, top, bottom,
                                     column_width));
  } else {
    if (calendar_mode && scene.template_ == Template::B) {
      if (auto s = strip_gap_slot(layers.blocks, frame, top, true)) slots.push_back(*s);
    } else if (calendar_mode && scene.template_ == Template::C) {
      if (const auto term = find_block(layers.blocks, "term")) {
        PanelSlot s;
        s.x = term->x;
        s.y = term->y + term->height + 38;
        s.width = term->width;
        s.height = std::min(bottom - s.y, 80.0f);
        s.shape = PanelShape::Band;
        slots.push_back(s);
      }
    }
    // The bottom band, above the footer and below whatever stands at the left.
    const float hb = frame.height - frame.bottom_inset - 15.5f;
    // The band starts 80 high and loses height to blocks that begin less than 300 right of the
    // margin and end no lower than hb. With hb at 1000, a block ending at 950 moves the top from
    // 920 to 966; one ending at 990 makes the height negative, and the slot is refused.
    float g = hb - 80;
    for (const auto& b : layers.blocks) {
      if (b.x < left + 300 && b.y + b.height <= hb) g = std::max(g, b.y + b.height + 16);
    }
    // Gives the right edge for a band between two heights: 40 short of the nearest block that
    // starts right of the margin. A block lying across the margin itself brings the limit down to
    // left, so the width is not positive and the slot is refused.
    auto right_limit = [&](float band_top, float band_bottom) {
      float limit = right;
      for (const auto& b : layers.blocks) {
        if (b.y < band_bottom && b.y + b.height > band_top && b.x + b.width > left) {
          limit = std::min(limit, b.x > left ? b.x - 40 : left);
        }
      }
      return limit;
    };
    PanelSlot bottom_band{
        left, g, 0, right_limit(g, hb) - left, hb - g, PanelShape::Band, PanelAlign::Bottom, false};
    slots.push_back(bottom_band);
    PanelSlot top_band{
        left, top, 0, right_limit(top, top + 80) - left, 80, PanelShape::Band, PanelAlign::Top,
        false};
    slots.push_back(top_band);
  }

  const bool glass = model.style == Style::Glass;
  const bool terminal = scene.template_ == Template::C;
  for (const auto& slot : slots) {
    if (auto layout = fit_panel_in_slot(layers, model, slot, glass, terminal, fonts)) {
      draw_resolutions_panel(layers, model, *layout, context, fonts);
      return;
    }
  }
}

}  // namespace vt
