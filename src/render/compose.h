// What the composition of a picture hands to the render pipeline: the SVG bodies of layer 2 and
// the two text layers, the frosted panels, the soft shadows, the occupied rectangles, the frame
// and the grain mode.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "render/scene.h"
#include "render/scrim.h"

namespace vt {

class FontContext;

// A frosted panel, in reference pixels.
struct GlassPanel {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  float radius = 0;
  float saturation = 1;  // of the frosted copy; 1 leaves it unchanged

  friend bool operator==(const GlassPanel&, const GlassPanel&) = default;
};

// A soft shadow under a shape, in reference pixels.
struct ShadowShape {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  float radius = 0;
  float spread = 1;  // written as 1 by its one writer; the renderer does not read it
  float sigma = 0;   // blur standard deviation
  float opacity = 0;

  friend bool operator==(const ShadowShape&, const ShadowShape&) = default;
};

// A named occupied rectangle of a composition, in reference pixels.
struct BlockRect {
  std::string name;
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  friend bool operator==(const BlockRect&, const BlockRect&) = default;
};

// Grain modes of the finished picture.
inline constexpr std::uint8_t kGrainDarken = 0;
inline constexpr std::uint8_t kGrainLighten = 1;
inline constexpr std::uint8_t kGrainNone = 2;

struct ComposedLayers {
  std::vector<GlassPanel> panels;   // in drawing order
  std::string layer2_svg;           // drawn without text shadows, above the frosted panels
  std::string text_a_svg;           // first text layer, with its own shadow
  std::vector<BlockRect> blocks;    // for the composition itself
  std::vector<ShadowShape> shapes;  // drawn under everything but the background
  std::string text_b_svg;           // second text layer; its shadow also falls on text A
  // Reference width and height, then the usable area's left, right and bottom edges.
  std::array<float, 5> frame{};
  std::uint8_t grain = kGrainNone;
};

// The content layers of a picture, above its background and scrim. Of the scrim only
// panel_tint_opacity is used (the tint of the frosted panels).
ComposedLayers compose_scene(const Scene& scene, const FontContext& fonts, const Scrim& scrim);

}  // namespace vt
