/*
 * Parses the SVG text with the shared fonts and draws it into the caller's image; a failed parse
 * returns before any pixel is touched.
 */
#include "render/svg/rasterize_svg.h"

namespace vt {

SvgParseOptions svg_parse_options(const FontContext& fonts) {
  SvgParseOptions options;
  options.fonts = fonts.db();
  options.default_family = std::string(kDefaultFamily);
  return options;
}

Status rasterize_svg(std::string_view svg, RgbaImage& target, const FontContext& fonts) {
  auto doc = SvgDocument::parse(svg, svg_parse_options(fonts));
  if (!doc) return fail(doc.error());
  doc->render(target);
  return {};
}

}  // namespace vt
