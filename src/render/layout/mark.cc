#include "render/layout/mark.h"

#include <fmt/format.h>

namespace vt {

void write_mark_shapes(std::string& out, std::string_view ink) {
  // Two arms meeting at the foot; the sun sits in the notch between them.
  out += fmt::format("<path d=\"M6 12H19.5L32 40.5L44.5 12H58L36.5 55H27.5Z\" fill=\"{}\"/>", ink);
  out += fmt::format("<circle cx=\"32\" cy=\"15.5\" r=\"7\" fill=\"{}\"/>", kMarkAccent);
}

std::string mark_svg_document(std::string_view ink) {
  std::string out =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" "
      "viewBox=\"0 0 64 64\">";
  write_mark_shapes(out, ink);
  out += "</svg>";
  return out;
}

}  // namespace vt
