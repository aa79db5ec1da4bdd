// Template C, "Terminal": one frosted terminal window whose command output is the quote, two
// month printouts and the upcoming list.
#pragma once

#include <string>
#include <string_view>

#include "render/compose.h"
#include "render/layout/compose_frame.h"
#include "render/scene.h"
#include "render/text/font_context.h"

namespace vt {

struct TerminalMetrics {
  float line_height = 29.16f;
  float x = 0;  // left edge of the text
  float font_size = 18;
  float char_width = 10.8f;
};

// One prompt line, "~/focus $ command", centred on top + line height / 2.
void write_terminal_line(const TerminalMetrics& metrics, std::string& body, float top,
                         std::string_view command);

void compose_terminal_template(ComposedLayers& layers, const Scene& scene,
                               const ComposeFrame& frame, const FontContext& fonts,
                               float tint_opacity, bool show_quote, bool show_calendar);

}  // namespace vt
