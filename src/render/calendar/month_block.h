// The month block (header and day grid) and the countdown block with next month's small grid.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "content/events.h"
#include "render/compose.h"
#include "render/scene.h"
#include "render/text/font_context.h"

namespace vt {

struct GridMetrics {
  float width = 0;
  float header_height = 22.5f;
  float row_height = 48;
  float number_size = 19;
  float today_size = 40;  // diameter of the today disc
  float dot_size = 5;     // diameter of an event dot
  float dot_offset = 3.5f;
  bool compact = false;
};
GridMetrics month_grid_metrics(float width);
GridMetrics small_grid_metrics(float width);

// The colour an event mark is drawn with: a checked colour, remapped onto the scene's look.
std::string mark_draw_colour(const Scene& scene, std::string_view colour, EventKind kind);

void write_event_dots(std::string& body, const Scene& scene, float cx, float cy, float diameter,
                      const std::vector<CalendarMark>& marks);
void write_month_grid(std::string& body, const Scene& scene, float x, float y, int year, int month,
                      const GridMetrics& metrics);
// Height 48 x rows + 74.5.
void write_month_block(ComposedLayers& layers, const Scene& scene, float x, float y, float width,
                       int year, int month);
float month_block_height(int rows);

// Year and month are those of the small grid. The focus part is drawn right of it; with fonts
// its title is also cut so that it ends before right_edge (the content edge of the panel).
void write_countdown_block(ComposedLayers& layers, const Scene& scene, const FontContext* fonts,
                           float x, float y, float width, float gap, int year, int month,
                           const std::optional<UpcomingItem>& focus, float number_size,
                           float right_edge);
// max(small grid height, focus part height) of a countdown block.
float countdown_height(int rows, bool with_focus, float number_size);

}  // namespace vt
