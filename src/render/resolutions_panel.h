// The resolutions panel: the plan lines of the current year, month and week, placed last in a
// slot clear of every other block, in the list, glass or line style.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/resolutions/resolution_panel.h"
#include "render/compose.h"
#include "render/layout/compose_frame.h"
#include "render/scene.h"
#include "render/text/font_context.h"

namespace vt {

struct ResolutionsContext {
  std::string accent;
  float panel_opacity = 0;  // fill opacity of a frosted plate's tint
  float shadow_factor = 1;  // 0 off, 0.5 soft, 1 auto
  bool allow_plate = true;  // frosted plate and text shadows (templates A, B, C)
  bool light_ink = true;    // white text; else "#141414"
};

enum class PanelShape : std::uint8_t { Column = 0, Row = 1, Band = 2, Stack = 3 };
enum class PanelAlign : std::uint8_t { Top = 0, Middle = 1, Bottom = 2 };

struct PanelSlot {
  float x = 0;
  float y = 0;
  float min_width = 0;
  float width = 0;
  float height = 0;
  PanelShape shape = PanelShape::Column;
  PanelAlign valign = PanelAlign::Top;
  bool centred = false;  // x is the slot's centre line
};

// The most lines shown per period kind, year, month, week.
using LineLimits = std::array<std::uint32_t, 3>;

struct PanelLayout {
  LineLimits limits{};
  std::size_t title_chars = 60;
  float scale = 1;
  float base_width = 0;  // column shape
  float width = 0;
  float height = 0;
  bool glass = false;
  bool terminal = false;
  bool centred = false;
  PanelShape shape = PanelShape::Column;
  float x = 0;
  float y = 0;
};

struct PanelFlags {
  bool glass = false;
  bool terminal = false;
  bool centred = false;
  PanelShape shape = PanelShape::Column;
};

// The only entry: nothing without a panel model or in content mode photo.
void place_resolutions_panel(ComposedLayers& layers, const Scene& scene, const ComposeFrame& frame,
                             const FontContext& fonts, const ResolutionsContext& context);

// column_width: the column's base width at size 15 (400; 470 for the terminal look).
PanelSlot free_column_slot(const std::vector<BlockRect>& blocks, const ComposeFrame& frame,
                           PanelShape shape, float size_px, float top, float bottom,
                           float column_width = 400);
std::optional<PanelSlot> strip_gap_slot(const std::vector<BlockRect>& blocks,
                                        const ComposeFrame& frame, float top, bool line_style);
std::optional<PanelLayout> fit_panel_in_slot(const ComposedLayers& layers,
                                             const ResolutionsPanel& model, const PanelSlot& slot,
                                             bool glass, bool terminal, const FontContext& fonts);
std::optional<PanelLayout> measure_resolutions_panel(const ResolutionsPanel& model,
                                                     const PanelFlags& flags,
                                                     const FontContext& fonts, float min_width,
                                                     float max_width, float max_height);
void draw_resolutions_panel(ComposedLayers& layers, const ResolutionsPanel& model,
                            const PanelLayout& layout, const ResolutionsContext& context,
                            const FontContext& fonts);

// How far template B moves its quote up to make room for the panel between quote and strip.
float shrink_strip_for_resolutions(const ResolutionsPanel& model, const Scene& scene,
                                   const ComposeFrame& frame, const FontContext& fonts,
                                   float quote_y, float quote_height, float strip_y);

}  // namespace vt
