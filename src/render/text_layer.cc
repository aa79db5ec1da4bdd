/*
 * Rasterises one layer's text on its own and blends it into the picture in place. The body is
 * wrapped into a whole SVG document, parsed and rendered into an image cut to the extent it draws.
 * The alpha of that image feeds both shadows, which must reach the picture before the text so that
 * they lie beneath it. A parse failure or an empty extent returns before the picture is touched.
 */
#include "render/text_layer.h"

#include <string>

#include "render/effects.h"
#include "render/parallel_rows.h"
#include "render/svg/rasterize_svg.h"
#include "render/svg/svg_document.h"
#include "render/svg_text.h"

namespace vt {
namespace {

// Source-over of the premultiplied text at (x0, y0) of the picture, opacity 1.
void draw_over(RgbaImage& dst, const RgbaImage& src, std::uint32_t x0, std::uint32_t y0) {
  // The bands hold separate rows, so they need no locking. Nothing is clipped here: the source
  // placed at (x0, y0) must fit inside the picture.
  parallel_rows(src.height, src.stride(), [&](std::uint32_t r0, std::uint32_t r1) {
    for (std::uint32_t y = r0; y < r1; ++y) {
      std::uint8_t* d = dst.row(y0 + y) + std::size_t{x0} * 4;
      const std::uint8_t* s = src.row(y);
      for (std::uint32_t x = 0; x < src.width; ++x, d += 4, s += 4) {
        const std::uint32_t a = s[3];
        if (a == 0) continue;
        if (a == 255) {
          d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
          continue;
        }
        const std::uint32_t keep = 255 - a;
        for (int c = 0; c < 4; ++c) {
          // Adding 127 rounds to the nearest value: s 100, a 128 over d 200 gives 100 + (200 * 127
          // + 127) / 255 = 200. Premultiplied colour never exceeds its alpha, so the sum stays
          // within 255.
          d[c] = static_cast<std::uint8_t>(s[c] + (d[c] * keep + 127) / 255);
        }
      }
    }
  });
}

GreyImage alpha_mask(const RgbaImage& image) {
  GreyImage mask = GreyImage::uninitialised(image.width, image.height);
  parallel_rows(image.height, image.stride(), [&](std::uint32_t r0, std::uint32_t r1) {
    for (std::uint32_t y = r0; y < r1; ++y) {
      const std::uint8_t* p = image.row(y);
      // The mask is packed at one byte per pixel with no row padding, and starts uninitialised, so
      // the loop has to write each pixel.
      std::uint8_t* m = mask.pixels.data() + std::size_t{y} * image.width;
      for (std::uint32_t x = 0; x < image.width; ++x) m[x] = p[x * 4 + 3];
    }
  });
  return mask;
}

}  // namespace

Status draw_text_layer(RgbaImage& buffer, std::string_view body, float s, float shadow_opacity,
                       const FontContext& fonts) {
  std::string text;
  text.reserve(body.size() + 256);
  write_layer_root(text, buffer.width, buffer.height, {}, s);
  text += body;
  text += kLayerEnd;
  auto doc = SvgDocument::parse(text, svg_parse_options(fonts));
  if (!doc) return fail(doc.error());
  // The text is drawn into a buffer of the pixels it may touch only: the rest of the layer is
  // transparent, casts no shadow and changes nothing.
  const auto extent = doc->drawn_extent();
  if (!extent) return {};
  const auto x0 = static_cast<std::uint32_t>(extent->x);
  const auto y0 = static_cast<std::uint32_t>(extent->y);
  RgbaImage layer(extent->width, extent->height);
  doc->render(layer, extent->x, extent->y);
  if (shadow_opacity > 0) {
    const GreyImage mask = alpha_mask(layer);
    draw_alpha_shadow_at(buffer, mask, x0, y0, 2 * s, 11 * s, shadow_opacity);
    draw_alpha_shadow_at(buffer, mask, x0, y0, s, 1.5f * s, shadow_opacity + 0.12f);
  }
  draw_over(buffer, layer, x0, y0);
  return {};
}

}  // namespace vt
