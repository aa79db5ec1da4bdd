// One row of template B's calendar strip: a month label and every day of the month in a line.
#pragma once

#include <string>

#include "render/scene.h"
#include "render/text/font_context.h"

namespace vt {

struct StripRowMetrics {
  float row_height;
  float label_width;
  float month_size;
  float year_size;
  float name_gap;
  float number_size;
  float disc_radius;
  float dot_size;
  float separator_top;
  float separator_gap;
};
const StripRowMetrics& strip_row_metrics(bool compact);

// Writes into the body the caller gives. Today's disc has no glow here: the strip's text layer
// defines no "glow" filter, so a glow circle would be drawn as a hard second disc. On a strip
// too narrow for the row's sizes (portrait) the numbers and today's disc are made smaller, so
// that neighbouring days never touch.
void write_calendar_strip(std::string& body, const Scene& scene, const FontContext& fonts, float x,
                          float y, float width, int year, int month, bool compact);

}  // namespace vt
