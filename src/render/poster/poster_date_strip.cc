/*
 * Sets the strip in two passes: it measures the pieces to learn the total width, then writes them
 * left to right from the start that centres them. Both passes use the same offsets, so a changed
 * distance must be changed in both.
 */
#include "render/poster/poster_date_strip.h"

#include <fmt/format.h>

#include "base/ascii.h"
#include "render/calendar/calendar_dates.h"
#include "render/layout/look_colours.h"
#include "render/poster/poster_words.h"
#include "render/svg_text.h"

namespace vt {
namespace {

// One letter-spacing of the styles below, 14 * 0.14; it changes with their size or spacing.
constexpr float kPad = 1.96f;

}  // namespace

std::string poster_date_text(const CivilDate& date) {
  return ascii_upper(fmt::format("{} {} {} {}", weekday_label(date.weekday()), date.day(),
                                 short_month_name(date.month()), date.year()));
}

void write_poster_date_strip(ComposedLayers& layers, const Scene& scene, const ComposeFrame& frame,
                             const FontContext& fonts, const PosterInk& colours) {
  TextStyle quiet = default_text_style("IBM Plex Mono Medium, IBM Plex Mono, Inter", 14, 500);
  quiet.letter_spacing = 0.14f;
  quiet.fill = mix_colours(colours.ink, colours.background, colours.photo ? 0.8f : 0.62f);
  TextStyle bold = default_text_style("IBM Plex Mono SemiBold, IBM Plex Mono, Inter", 14, 600);
  bold.letter_spacing = 0.14f;
  bold.fill = colours.ink;

  const std::string date = poster_date_text(scene.today);
  const float date_w = measure_text(fonts, date, quiet) + kPad;
  float total = date_w;
  std::string number;
  std::string words;
  float number_w = 0;
  float space = 0;
  if (scene.focus) {
    number = fmt::format("{}", days_between(scene.today, scene.focus->date));
    words = poster_upper(fmt::format("days to {}", scene.focus->title));
    number_w = measure_text(fonts, number, bold) + kPad;
    // The width of a blank is taken as the difference between "n n" and "nn", with the strip's
    // letter-spacing included.
    const std::vector<std::string> probes = {words, "n n", "nn"};
    const std::vector<float> w = measure_texts(fonts, probes, quiet);
    space = w[1] - w[2];
    // The 38 is the distance between date and number; the dot sits in its middle, at 19.
    total += 38 + number_w + space + w[0] + kPad;
  }

  const float x0 = frame.width / 2 - total / 2;
  const float y = frame.height - frame.bottom_margin - 7;
  std::string& body = layers.layer2_svg;
  write_text_element(body, x0, y, date, TextAnchor::Start, quiet, 1);
  if (scene.focus) {
    write_circle(body, x0 + date_w + 19, y, 3, colours.accent);
    const float nx = x0 + date_w + 38;
    write_text_element(body, nx, y, number, TextAnchor::Start, bold, 1);
    write_text_element(body, nx + number_w + space, y, words, TextAnchor::Start, quiet, 1);
  }
  // The block is 14 high around y and ends exactly at the bottom margin.
  add_block(layers, "info", x0, y - 7, total, 14);
}

}  // namespace vt
