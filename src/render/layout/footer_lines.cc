/*
 * Writes up to two right-aligned footer lines, upwards from the bottom of the work area, and
 * records a block for each. The ink argument picks both the colour and the layer that receives
 * them.
 */
#include "render/layout/footer_lines.h"

#include <fmt/format.h>

#include "render/layout/block_style.h"
#include "render/layout/mark.h"

namespace vt {

void write_footer_lines(ComposedLayers& layers, const Scene& scene, const ComposeFrame& frame,
                        const FontContext& fonts, std::optional<std::string_view> ink,
                        bool allow_credit) {
  const std::string_view colour = ink.value_or("#fff");
  const TextStyle style = block_style(colour, kInterFamily, 11, 400, 0.03f);
  std::string& body = ink ? layers.layer2_svg : layers.text_a_svg;
  const float xr = frame.width - frame.right_margin;
  // With no bottom inset on a 1080 canvas the lowest line sits at 1058.5.
  float y = frame.height - (frame.bottom_inset + 16) - 5.5f;

  auto write_line = [&](std::string_view name, const std::string& text, float line_y) {
    write_text_element(body, xr, line_y, text, TextAnchor::End, style, 0.62f);
    float u = xr - measure_text(fonts, text, style);
    // The sign goes left of the text, so u moves left first and the recorded block covers both.
    if (name == "made") {
      u -= 16.416666f;
      // The offsets are 7 and 8 units at this scale, so point (7, 8) of the sign's own coordinates
      // lands on (u, line_y - 5).
      body += "<g transform=\"translate(" + format_number(u - 1.4583333f, 2) + " " +
              format_number(line_y - 5 - 1.6666666f, 2) + ") scale(" +
              format_number(0.2083333f, 4) + ")\" opacity=\"0.62\">";
      write_mark_shapes(body, colour);
      body += "</g>";
    }
    add_block(layers, name, u, line_y - 6, xr - u, 12);
  };

  if (allow_credit && scene.show_credit && scene.photo_path && scene.photo_credit &&
      !scene.photo_credit->empty()) {
    write_line("credit", *scene.photo_credit, y);
    // The made-with line moves up only when a credit was written; otherwise it takes the lowest
    // place.
    y -= 16;
  }
  if (scene.made_with_line) {
    write_line("made", fmt::format("Made with Vistane · {}", kProductWebAddress), y);
  }
}

}  // namespace vt
