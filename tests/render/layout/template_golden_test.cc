// The SVG bodies of one sample scene per template, laid out with the real fonts, against golden
// texts in tests/data/render. A golden changes only when the layout rules say the output must;
// run with VT_UPDATE_GOLDENS=1 to rewrite them, then review the difference.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "layout_fixtures.h"
#include "render/layout/compose_templates.h"

namespace vt {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string bodies(const ComposedLayers& layers) {
  return fmt::format(
      "<!-- blocks -->\n{}<!-- layer2 -->\n{}\n<!-- text a -->\n{}\n<!-- text b -->\n{}\n",
      test::block_lines(layers), layers.layer2_svg, layers.text_a_svg, layers.text_b_svg);
}

TEST(TemplateGolden, OneScenePerTemplate) {
  const FontContext fonts = load_font_database(test::resources() / "fonts");
  const bool update = std::getenv("VT_UPDATE_GOLDENS") != nullptr;
  const std::pair<Template, const char*> cases[] = {{Template::A, "compose_a.svg"},
                                                    {Template::B, "compose_b.svg"},
                                                    {Template::C, "compose_c.svg"}};
  for (const auto& [tpl, file] : cases) {
    test::SceneOptions o;
    o.tpl = tpl;
    const Scene scene = test::content_scene(1920, 1080, o);
    const std::string got = bodies(compose_templates(scene, fonts, test::test_scrim()));
    const std::filesystem::path golden = std::filesystem::path(VT_TEST_DATA_DIR) / "render" / file;
    if (update) {
      std::filesystem::create_directories(golden.parent_path());
      std::ofstream(golden, std::ios::binary) << got;
      continue;
    }
    ASSERT_TRUE(std::filesystem::exists(golden)) << golden;
    EXPECT_EQ(got, read_file(golden)) << file;
  }
}

}  // namespace
}  // namespace vt
