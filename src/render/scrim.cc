/*
 * Builds the shading as SVG text in two strings, gradient definitions and the canvas rectangles
 * filled from them, and joins them at the end. Rectangles paint in the order they are written: the
 * shades of the scrim kind, then a darker rim, then a flat black layer. A brighter background
 * region gives a stronger shade, within limits. The text-shadow and panel opacities follow from
 * the same luminances.
 */
#include "render/scrim.h"

#include <algorithm>

#include "render/svg_text.h"

namespace vt {
namespace {

float clampf(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

void write_stops(std::string& defs, float f, std::span<const ShadeStop> stops) {
  for (const auto& [offset, opacity] : stops) {
    defs += "<stop offset=\"";
    append_number(defs, offset, kShortest);
    defs += "\" stop-color=\"#000\" stop-opacity=\"";
    append_number(defs, f * opacity, 4);
    defs += "\"/>";
  }
}

void write_canvas_rect(std::string& body, float width, float height, std::string_view fill_id) {
  open_canvas_rect(body, width, height);
  body += " fill=\"url(#";
  body += fill_id;
  body += ")\"/>";
}

// A linear shade "lg{n}" rising from the bottom edge.
void write_linear_shade(std::uint32_t& counter, float width, float height, float f,
                        std::span<const ShadeStop> stops, std::string& defs, std::string& body) {
  // Linear and radial shades count separately; the differing prefixes keep their ids apart.
  const std::string id = "lg" + std::to_string(++counter);
  defs += "<linearGradient id=\"" + id + "\" x1=\"0\" y1=\"1\" x2=\"0\" y2=\"0\">";
  write_stops(defs, f, stops);
  defs += "</linearGradient>";
  write_canvas_rect(body, width, height, id);
}

}  // namespace

void write_shade_gradient(std::uint32_t& counter, float width, float height, float f, float rx,
                          float ry, float cx, float cy, std::span<const ShadeStop> stops,
                          std::string& defs, std::string& body) {
  const std::string id = "sh" + std::to_string(++counter);
  // The vertical radius is passed as a ratio of the horizontal one, so rx must not be 0. On 1920
  // by 1080, rx 0.58 and ry 0.52 give 1113.6 and 561.6 / 1113.6, about 0.504.
  open_ellipse_gradient(defs, id, cx * width, cy * height, rx * width, (ry * height) / (rx * width),
                        1, 5);
  write_stops(defs, f, stops);
  defs += "</radialGradient>";
  write_canvas_rect(body, width, height, id);
}

Scrim write_scrim(ScrimKind kind, float focus, const RegionLuminances& lum, Shadow shadow,
                  float width, float height) {
  // Panels keep a thin tint even when nothing is shaded.
  if (shadow == Shadow::Off) return Scrim{"", 0.0f, 0.16f};
  const float f = shadow == Shadow::Soft ? 0.5f : 1.0f;
  std::string defs;
  std::string body;
  std::uint32_t shades = 0;
  std::uint32_t linears = 0;
  auto radial = [&](float rx, float ry, float cx, float cy, std::initializer_list<ShadeStop> s) {
    write_shade_gradient(shades, width, height, f, rx, ry, cx, cy, s, defs, body);
  };
  auto linear = [&](std::initializer_list<ShadeStop> s) {
    write_linear_shade(linears, width, height, f, s, defs, body);
  };
  switch (kind) {
    case 0: {
      // Up to luminance 0.3 the peak stays at 0.34, then it grows one for one until 0.74 at
      // luminance 0.7. The other kinds follow the same pattern with their own limits.
      const float e = clampf(lum.lower_left - 0.3f + 0.34f, 0.34f, 0.74f);
      radial(0.58f, 0.52f, 0.25f, 0.86f, {{0.0f, e}, {0.44f, 0.62f * e}, {0.78f, 0.0f}});
      linear({{0.0f, 0.42f * e}, {0.34f, 0.0f}});
      break;
    }
    case 1: {
      const float e = clampf(lum.centre - 0.3f + 0.26f, 0.26f, 0.60f);
      radial(0.96f, 0.26f, 0.50f, 0.17f, {{0.0f, e}, {0.5f, 0.55f * e}, {0.86f, 0.0f}});
      break;
    }
    case 2: {
      const float e = clampf(lum.centre - 0.3f + 0.28f, 0.28f, 0.66f);
      const float g = clampf(lum.bottom_band - 0.3f + 0.46f, 0.46f, 0.84f);
      radial(0.52f, 0.36f, 0.50f, focus, {{0.0f, e}, {0.5f, 0.55f * e}, {0.84f, 0.0f}});
      linear({{0.0f, g}, {0.17f, 0.86f * g}, {0.34f, 0.3f * g}, {0.47f, 0.0f}});
      break;
    }
    case 4: {
      const float e = clampf(lum.right_column - 0.3f + 0.4f, 0.40f, 0.80f);
      radial(0.58f, 0.56f, 0.80f, 0.62f, {{0.0f, e}, {0.46f, 0.6f * e}, {0.8f, 0.0f}});
      break;
    }
    default:  // 3 and 5 have no shade of their own
      break;
  }
  // Clear out to 0.55 of the radius, then darkening outwards; drawn for every kind.
  radial(1.2f, 1.05f, 0.5f, 0.45f, {{0.55f, 0.0f}, {1.0f, 0.28f}});
  open_canvas_rect(body, width, height);
  body += " fill=\"#000\" fill-opacity=\"";
  // A mean luminance of 0.5 gives 0.2 * 0.32 = 0.064, halved for the soft shadow.
  append_number(body, f * clampf((lum.whole - 0.3f) * 0.32f, 0.03f, 0.12f), 4);
  body += "\"/>";

  float p = kind == 3 ? clampf((lum.lower_left - 0.2f) * 0.4f + 0.56f, 0.56f, 0.78f)
                      : clampf((lum.right_column - 0.2f) * 0.55f + 0.38f, 0.38f, 0.64f);
  float t = lum.whole * 0.34f + 0.46f;
  // Scaled after the clamp, so a soft panel tint may fall below the limits above: 0.38 becomes
  // about 0.31.
  if (shadow == Shadow::Soft) {
    t *= 0.7f;
    p *= 0.82f;
  }
  Scrim scrim;
  scrim.svg = "<defs>" + defs + "</defs>" + body;
  scrim.text_shadow_opacity = t;
  scrim.panel_tint_opacity = p;
  return scrim;
}

}  // namespace vt
