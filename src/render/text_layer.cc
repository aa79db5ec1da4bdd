#include "render/text_layer.h"

#include <string>

#include "render/effects.h"
#include "render/parallel_rows.h"
#include "render/svg/rasterize_svg.h"
#include "render/svg_text.h"

namespace vt {
namespace {

// Source-over of a premultiplied layer of the same size, opacity 1.
void draw_over(RgbaImage& dst, const RgbaImage& src) {
  parallel_rows(dst.height, dst.stride(), [&](std::uint32_t r0, std::uint32_t r1) {
    for (std::uint32_t y = r0; y < r1; ++y) {
      std::uint8_t* d = dst.row(y);
      const std::uint8_t* s = src.row(y);
      for (std::uint32_t x = 0; x < dst.width; ++x, d += 4, s += 4) {
        const std::uint32_t a = s[3];
        if (a == 0) continue;
        if (a == 255) {
          d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
          continue;
        }
        const std::uint32_t keep = 255 - a;
        for (int c = 0; c < 4; ++c) {
          d[c] = static_cast<std::uint8_t>(s[c] + (d[c] * keep + 127) / 255);
        }
      }
    }
  });
}

GreyImage alpha_mask(const RgbaImage& image) {
  GreyImage mask(image.width, image.height);
  parallel_rows(image.height, image.stride(), [&](std::uint32_t r0, std::uint32_t r1) {
    for (std::uint32_t y = r0; y < r1; ++y) {
      const std::uint8_t* p = image.row(y);
      std::uint8_t* m = mask.pixels.data() + std::size_t{y} * image.width;
      for (std::uint32_t x = 0; x < image.width; ++x) m[x] = p[x * 4 + 3];
    }
  });
  return mask;
}

}  // namespace

Status draw_text_layer(RgbaImage& buffer, std::string_view body, float s, float shadow_opacity,
                       const FontContext& fonts) {
  std::string doc;
  doc.reserve(body.size() + 256);
  write_layer_root(doc, buffer.width, buffer.height, {}, s);
  doc += body;
  doc += kLayerEnd;
  RgbaImage text(buffer.width, buffer.height);
  if (auto ok = rasterize_svg(doc, text, fonts); !ok) return ok;
  if (shadow_opacity > 0) {
    const GreyImage mask = alpha_mask(text);
    draw_alpha_shadow(buffer, mask, 2 * s, 11 * s, shadow_opacity);
    draw_alpha_shadow(buffer, mask, s, 1.5f * s, shadow_opacity + 0.12f);
  }
  draw_over(buffer, text);
  return {};
}

}  // namespace vt
