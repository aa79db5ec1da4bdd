// What the layout and poster tests share: the real resources and fonts, a scene's event blocks,
// and the checks every composed picture must pass (no block overlaps another or leaves the
// canvas; the picture renders and saves).
#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "content/events.h"
#include "model/event.h"
#include "model/settings.h"
#include "render/compose.h"
#include "render/pipeline.h"
#include "render/png_files.h"
#include "render/scene.h"
#include "render/text/font_context.h"

namespace vt::test {

inline std::filesystem::path resources() {
  if (const char* env = std::getenv("VT_RESOURCES"); env && *env) return env;
  return VT_SOURCE_RESOURCES;
}

// The real fonts, loaded once per test program.
inline const FontContext& real_fonts() {
  static const FontContext fonts = load_font_database(resources() / "fonts");
  return fonts;
}

// The calendar marks, upcoming list and focus event of the events, with default settings.
inline void set_scene_events(Scene& scene, const std::vector<Event>& events) {
  const Settings settings;
  const CivilDate first = scene.today.first_of_month();
  scene.marks = calendar_marks(events, settings, first, first.add_days(70));
  scene.upcoming = upcoming_events(events, settings, scene.today, 5);
  scene.focus = focus_event(events, settings, scene.today);
}

// One line per block: name, x, y, width, height.
inline std::string block_lines(const ComposedLayers& layers) {
  std::string out;
  for (const auto& b : layers.blocks) {
    out += fmt::format("{} {:.2f} {:.2f} {:.2f} {:.2f}\n", b.name, b.x, b.y, b.width, b.height);
  }
  return out;
}

inline void expect_clean_blocks(const ComposedLayers& layers, const std::string& what) {
  const float w = layers.frame[0];
  const float h = layers.frame[1];
  for (std::size_t i = 0; i < layers.blocks.size(); ++i) {
    const BlockRect& a = layers.blocks[i];
    EXPECT_GE(a.x, 0) << what << " " << a.name;
    EXPECT_GE(a.y, 0) << what << " " << a.name;
    EXPECT_LE(a.x + a.width, w) << what << " " << a.name;
    EXPECT_LE(a.y + a.height, h) << what << " " << a.name;
    for (std::size_t j = i + 1; j < layers.blocks.size(); ++j) {
      const BlockRect& b = layers.blocks[j];
      const bool overlap = a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
                           b.y < a.y + a.height;
      EXPECT_FALSE(overlap) << what << ": " << a.name << " and " << b.name << "\n"
                            << block_lines(layers);
    }
  }
}

// Renders the scene with the real fonts into test-output/<folder>/<name>.png, to be looked at.
inline void render_picture(const Scene& scene, const std::string& folder, const std::string& name) {
  auto image = render_wallpaper(scene, real_fonts());
  ASSERT_TRUE(image) << name << ": " << fmt::format("{:#}", image.error());
  EXPECT_EQ(image->width, scene.width) << name;
  const std::filesystem::path out =
      std::filesystem::path(VT_TEST_OUTPUT_DIR) / folder / (name + ".png");
  const auto saved = save_png(*image, out);
  ASSERT_TRUE(saved) << name << ": " << fmt::format("{:#}", saved.error());
}

}  // namespace vt::test
