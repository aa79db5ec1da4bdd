#include "render/layout/mark.h"

#include <fmt/format.h>

#include "render/svg_text.h"

namespace vt {

void write_mark_shapes(std::string& out, std::string_view ink) {
  // Two arms meeting at the foot; the sun sits in the notch between them.
  out += "<path d=\"M6 12H19.5L32 40.5L44.5 12H58L36.5 55H27.5Z\"";
  svg_detail::attr(out, "fill", ink);
  out += "/>";
  out += fmt::format("<circle cx=\"32\" cy=\"15.5\" r=\"7\" fill=\"{}\"/>", kMarkAccent);
}

}  // namespace vt
