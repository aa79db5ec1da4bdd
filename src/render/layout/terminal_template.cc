/*
 * Draws one window in which a shell session can print the quote, the current and next month and
 * the upcoming items. compose_terminal_template wraps the quote first, because the height follows
 * from its line count, then sums the height, places the panel and walks yy down through the text.
 * The sums before the panel and the steps of yy after it describe the same blocks, so a spacing
 * changed in one must change in the other. The text goes to layer2_svg.
 */
#include "render/layout/terminal_template.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/unicode.h"
#include "render/calendar/calendar_dates.h"
#include "render/calendar/month_block.h"
#include "render/calendar/terminal_calendar.h"
#include "render/layout/block_style.h"
#include "render/layout/fit_text.h"
#include "render/layout/glass_panel.h"
#include "render/quote_block.h"

namespace vt {
namespace {

constexpr TintColour kWindowTint{7, 9, 14};

// The left columns are counted in characters of 10.8: the date starts at 3 (32.4) and the title at
// 15 (162). The day label hangs from the right edge instead, so its length never moves them. The
// caller must have set t.x.
void write_list_row(std::string& body, const Scene& scene, const TerminalMetrics& t, float text_w,
                    const UpcomingItem& item, float top) {
  // Half of the 29.16 line height, so a row is centred on its line just as a prompt is.
  const float yc = top + 14.58f;
  const float f = t.font_size;
  write_text_element(
      body, t.x, yc, item.focus ? "\u2605" : "\u25cf", TextAnchor::Start,
      block_style(mark_draw_colour(scene, item.colour, item.kind), kMonoFamily, f, 400), 1);
  const std::string date = fmt::format("{} {:02} {}", weekday_label(item.date.weekday()),
                                       item.date.day(), short_month_name(item.date.month()));
  write_text_element(body, t.x + 32.4f, yc, date, TextAnchor::Start,
                     block_style("#fff", kMonoFamily, f, 400), 0.68f);
  // Cut by count, not by measured width: at 10.8 a character, 28 of them end 464.4 from t.x.
  const std::string title = truncate_chars(item.title, 28);
  const std::string label = relative_day_label(days_between(scene.today, item.date));
  if (item.focus) {
    write_text_element(body, t.x + 162, yc, title, TextAnchor::Start,
                       block_style("#fff", kMonoSemiBoldFamily, f, 600), 1);
    write_text_element(body, t.x + text_w, yc, label, TextAnchor::End,
                       block_style(scene.accent, kMonoMediumFamily, f, 500), 1);
  } else {
    write_text_element(body, t.x + 162, yc, title, TextAnchor::Start,
                       block_style("#d6dde8", kMonoFamily, f, 400), 1);
    write_text_element(body, t.x + text_w, yc, label, TextAnchor::End,
                       block_style("#fff", kMonoFamily, f, 400), 0.68f);
  }
}

}  // namespace

// The parts are placed by column: the seven characters of "~/focus" leave one blank before "$" at
// 8 (86.4), and the command starts at 10 (108).
void write_terminal_line(const TerminalMetrics& t, std::string& body, float top,
                         std::string_view command) {
  const float y = top + t.line_height / 2;
  write_text_element(body, t.x, y, "~/focus", TextAnchor::Start,
                     block_style("#7ee0c2", kMonoFamily, t.font_size, 400), 1);
  write_text_element(body, t.x + 8 * t.char_width, y, "$", TextAnchor::Start,
                     block_style("#fff", kMonoFamily, t.font_size, 400), 0.42f);
  write_text_element(body, t.x + 10 * t.char_width, y, command, TextAnchor::Start,
                     block_style("#fff", kMonoMediumFamily, t.font_size, 500), 1);
}

void compose_terminal_template(ComposedLayers& layers, const Scene& scene,
                               const ComposeFrame& frame, const FontContext& fonts,
                               float tint_opacity, bool show_quote, bool show_calendar) {
  TerminalMetrics t;
  const float lh = t.line_height;
  // The width is capped at 1010, and 84 is the padding of 42 on both sides. At the cap the text is
  // 926 wide, while quote lines still stop at 900.
  const float tw = std::min(frame.width - frame.left - frame.right_margin, 1010.0f);
  const float text_w = tw - 84;
  // A work area too narrow for the window's own padding has no room for the window.
  if (text_w <= 0) return;

  const bool with_quote = show_quote && scene.quote.has_value();
  std::vector<std::string> lines;
  std::string author_line;
  bool bengali = false;
  if (with_quote) {
    const Quote& q = *scene.quote;
    bengali = q.lang == "bn";
    const std::string display =
        fmt::format("\u201c{}\u201d", trim_white_space(text_without_stars(q.text)));
    // Measured with the family, size and weight that line_style draws below; if the two differ,
    // lines break in the wrong place.
    lines = wrap_within_width(fonts, display, std::min(text_w, 900.0f),
                              block_style("#fff", kMonoFamily, 24, 400));
    // An author of blanks leaves author_line empty, which later drops both the 31.1 of height and
    // the line itself.
    if (!trim_white_space(q.author).empty()) {
      const std::string source = attribution_with_year(q);
      author_line = truncate_chars(source.empty() ? fmt::format("— {}", q.author)
                                                  : fmt::format("— {} · {}", q.author, source),
                                   96);
    }
  }
  const int rows = week_rows(scene.today.year(), scene.today.month(), scene.week_start_day);
  // The list goes with the calendar: without it n is 0 and neither the list's prompt nor its rows
  // are drawn.
  const std::size_t n = show_calendar ? std::min<std::size_t>(scene.upcoming.size(), 5) : 0;

  // Two lines without an author take 69.6 + 8 + 29.16 = 106.76, the 29.16 being the quote's own
  // prompt.
  const float quote_h = with_quote ? 34.8f * static_cast<float>(lines.size()) + 8 + lh +
                                         (author_line.empty() ? 0 : 31.1f)
                                   : lh;
  // Without a quote the first prompt is the calendar's own, so its line is not counted twice.
  const float calendar_h =
      show_calendar ? (with_quote ? 86.32f : 86.32f - lh) + lh * static_cast<float>(rows + 1) : 0;
  const float list_h = n > 0 ? 29.16f * static_cast<float>(n) + 49.16f : 0;
  // 49.16 is a gap of 20 plus the closing prompt; 34 and 36 are the space above and below. The
  // calendar's 86.32 is 20 + 29.16 + 6 + 31.16 from the steps of yy below.
  const float h = calendar_h + quote_h + list_h + 49.16f + 34 + 36;
  // A height of 1100 centred on 540 would start at -10, so it starts at 24 and reaches further
  // down instead.
  const float y = std::max(frame.centre_y - h / 2, 24.0f);
  write_glass_panel(layers, frame.left, y, tw, h, 16, kWindowTint, tint_opacity, 0.11f, 1.1f);
  add_block(layers, "term", frame.left, y, tw, h);

  std::string& body = layers.layer2_svg;
  // Must come before the first prompt, since the writers below take their left edge from t.x.
  t.x = frame.left + 42;
  float yy = y + 34;
  write_terminal_line(t, body, yy, with_quote ? "quote --today" : "cal --next");
  yy += lh;
  if (with_quote) {
    yy += 8;
    const TextStyle line_style = block_style("#fff", kMonoFamily, 24, 400);
    for (const auto& line : lines) {
      write_text_element(body, t.x, yy + 17.4f, line, TextAnchor::Start, line_style, 1);
      yy += 34.8f;
    }
    if (!author_line.empty()) {
      // The language changes the family here only; the quote's lines keep the one they were
      // wrapped with.
      write_text_element(body, t.x, yy + 6 + 12.5f, author_line, TextAnchor::Start,
                         block_style("#fff", bengali ? kBanglaFamily : kMonoFamily, 15.5f, 400),
                         0.68f);
      yy += 31.1f;
    }
  }
  if (show_calendar) {
    if (with_quote) {
      yy += 20;
      write_terminal_line(t, body, yy, "cal --next");
      yy += lh;
    } else {
      yy += 20;
    }
    yy += 6;
    const float w1 = write_terminal_calendar(body, scene, t.x, yy, scene.today.year(),
                                             scene.today.month(), false);
    const CivilDate next = next_month_first(scene.today.year(), scene.today.month());
    write_terminal_calendar(body, scene, t.x + w1 + 64, yy, next.year(), next.month(), true);
    // Uses the same rows + 1 lines as calendar_h, both taken from the current month.
    yy += lh * static_cast<float>(rows + 1) + 31.16f;
  }
  if (n > 0) {
    yy += 20;
    write_terminal_line(t, body, yy, "goals --upcoming");
    yy += lh;
    for (std::size_t i = 0; i < n; ++i) {
      write_list_row(body, scene, t, text_w, scene.upcoming[i], yy);
      yy += lh;
    }
  }
  yy += 20;
  write_terminal_line(t, body, yy, "");
  // 108 is ten characters, the place where the empty command above would begin.
  write_rect(body, t.x + 108, yy + 14.58f - 9.9f + 3.24f - 2, 11.16f, 19.8f, 0, scene.accent);
}

}  // namespace vt
