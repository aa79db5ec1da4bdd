#include "render/sample_scene.h"

#include <algorithm>
#include <cmath>

#include "render/scene_colours.h"

namespace vt {

Scene sample_scene(std::uint32_t width, std::uint32_t height, Template tpl) {
  Scene scene;
  scene.width = width;
  scene.height = height;
  // The work area leaves a taskbar of 40 reference pixels at the bottom.
  const float s = render_scale(width, height);
  const std::int64_t bar = static_cast<std::int64_t>(std::trunc(40.0f * s));
  scene.work_area =
      WorkArea{0, 0, static_cast<std::int32_t>(std::min<std::uint32_t>(width, INT32_MAX)),
               static_cast<std::int32_t>(
                   std::clamp<std::int64_t>(std::int64_t{height} - bar, 0, INT32_MAX))};
  scene.primary = false;
  scene.today = *CivilDate::from_ymd(2026, 11, 26);
  scene.template_ = tpl;
  scene.content_mode = ContentMode::Full;
  scene.look = PosterLook::Stack;
  scene.poster_layout = PosterLayout::Full;
  scene.shadow = Shadow::Auto;
  scene.accent = kDefaultAccent;
  scene.palette = 1;
  scene.week_start_day = 0;
  scene.weekend_days = {5, 6};
  scene.week_numbers = true;
  scene.dim_past = true;
  scene.icon_columns = 3;
  scene.show_credit = true;
  scene.made_with_line = true;
  // The group of templates A to C, whatever the template.
  set_colour_group(scene, look_palette(Template::A, 0));
  return scene;
}

}  // namespace vt
