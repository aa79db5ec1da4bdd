// The "UPCOMING" list of the glass panel and the poster's calendar panel.
#pragma once

#include <string>
#include <vector>

#include "content/events.h"
#include "render/scene.h"
#include "render/text/font_context.h"

namespace vt {

// Height 42 x items + 18.5.
// With fonts, titles are also cut so that they end before the day label at the right.
void write_upcoming_list(std::string& body, const Scene& scene, const FontContext* fonts,
                         const std::vector<UpcomingItem>& items, float x, float y, float width);
float upcoming_list_height(std::size_t items);

}  // namespace vt
