// Template C's calendar: a month in the look of a command-line month printout.
#pragma once

#include <string>

#include "render/scene.h"

namespace vt {

struct TerminalCalendarMetrics {
  float font_size;
  float line;
  float column;
  float width;
  float char_width;
  float base_opacity;
  float title_opacity;
  float top_offset;
};
const TerminalCalendarMetrics& terminal_calendar_metrics(bool compact);

// Returns the printout's width (226.8, or 170.1 compact).
float write_terminal_calendar(std::string& body, const Scene& scene, float x, float y, int year,
                              int month, bool compact);

}  // namespace vt
