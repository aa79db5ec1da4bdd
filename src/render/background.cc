/*
 * Makes the bottom layer of a picture, either as SVG gradients with grain or as a photo cropped to
 * cover the target and scaled to it. For a photo, the decoder's row callback asks cover_crop which
 * rows to keep, and fit_part scales the result. prefetch_photo_background starts that work on
 * another thread and leaves its future in a single slot under a mutex, where load_photo_background
 * takes it if the request matches. The luminance functions and the contrast table keep no state.
 */
#include "render/background.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "render/image/image_decode.h"
#include "render/image/image_resize.h"
#include "render/image/parallel_bands.h"
#include "render/svg_text.h"

namespace vt {
namespace {

struct Palette {
  const char* glows[3];
  const char* stops[3];
};

constexpr Palette kPalettes[4] = {
    {{"#7aa2f7", "#bb9af7", "#2ac3de"}, {"#141624", "#1a1b2e", "#10121c"}},
    {{"#88c0d0", "#81a1c1", "#a3be8c"}, {"#1d222b", "#242933", "#171b22"}},
    {{"#bd93f9", "#ff79c6", "#8be9fd"}, {"#1b1c26", "#21222c", "#15161e"}},
    {{"#fe8019", "#d3869b", "#83a598"}, {"#1d1a17", "#262220", "#151311"}},
};

struct Glow {
  float cx, cy, r, ry, opacity;  // centre as fractions of the canvas; radii in reference pixels
};

// The third centre lies off the canvas: at width 1920 it is at 1.04 * 1920 = 1996.8, so just its
// left side shows. The centres move with the canvas size, the radii do not.
constexpr Glow kGlows[3] = {
    {0.84f, 0.18f, 900, 620, 0.5f},
    {0.70f, 0.88f, 760, 560, 0.38f},
    {1.04f, 0.58f, 700, 520, 0.3f},
};

}  // namespace

std::string write_generated_background(float width, float height, std::uint32_t palette) {
  const Palette& pal = kPalettes[palette % 4];
  std::string out = "<defs><linearGradient id=\"g0\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\">";
  const char* offsets[3] = {"0", "0.5", "1"};
  for (int i = 0; i < 3; ++i) {
    out += "<stop offset=\"";
    out += offsets[i];
    out += "\" stop-color=\"";
    out += pal.stops[i];
    out += "\"/>";
  }
  out += "</linearGradient>";
  for (int n = 0; n < 3; ++n) {
    const Glow& g = kGlows[n];
    open_ellipse_gradient(out, "gb" + std::to_string(n), g.cx * width, g.cy * height, g.r,
                          g.ry / g.r, 1, 4);
    out += "<stop offset=\"0\" stop-color=\"";
    out += pal.glows[n];
    out += "\" stop-opacity=\"";
    append_number(out, g.opacity, kShortest);
    out += "\"/><stop offset=\"0.7\" stop-color=\"";
    out += pal.glows[n];
    out += "\" stop-opacity=\"0\"/></radialGradient>";
  }
  // The colour matrix sets red, green and blue to 1 and alpha to 0.9 of the noise's alpha, which
  // gives white grain of varying opacity.
  out +=
      "<filter id=\"grain\" x=\"0\" y=\"0\" width=\"100%\" height=\"100%\">"
      "<feTurbulence type=\"fractalNoise\" baseFrequency=\"0.9\" numOctaves=\"2\" "
      "stitchTiles=\"stitch\"/>"
      "<feColorMatrix values=\"0 0 0 0 1  0 0 0 0 1  0 0 0 0 1  0 0 0 0.9 0\"/>"
      "</filter></defs>";
  open_canvas_rect(out, width, height);
  out += " fill=\"url(#g0)\"/>";
  for (int n = 0; n < 3; ++n) {
    open_canvas_rect(out, width, height);
    out += " fill=\"url(#gb" + std::to_string(n) + ")\"/>";
  }
  open_canvas_rect(out, width, height);
  out += " filter=\"url(#grain)\" opacity=\"0.05\"/>";
  return out;
}

float region_luminance(std::span<const std::uint8_t> rgba, std::uint32_t width,
                       std::uint32_t height, float left, float top, float right, float bottom) {
  if (rgba.size() < static_cast<std::size_t>(width) * height * 4) return 0;
  // Edges are truncated towards zero; a negative edge starts at 0.
  auto edge = [](float v) -> std::int64_t {
    // Written as a negation so that NaN also gives 0; the 1e12 limit keeps the cast defined for
    // huge values.
    if (!(v > 0)) return 0;
    return static_cast<std::int64_t>(std::min(v, 1e12f));
  };
  const std::int64_t x0 = edge(left * static_cast<float>(width));
  const std::int64_t x1 = std::min<std::int64_t>(edge(right * static_cast<float>(width)), width);
  const std::int64_t y0 = edge(top * static_cast<float>(height));
  const std::int64_t y1 = std::min<std::int64_t>(edge(bottom * static_cast<float>(height)), height);
  // A region beyond the right or bottom edge ends here, because x1 and y1 are limited to the
  // picture. Past this line at least one pixel is sampled, so count is not 0 in the division.
  if (y0 >= y1 || x0 >= x1) return 0;
  // One step serves both axes: 3840 x 2160 gives 3840 / 200 = 19, so 203 columns by 114 rows are
  // read.
  const std::int64_t step = std::max<std::int64_t>(std::max(y1 - y0, x1 - x0) / 200, 1);
  double sum = 0;
  std::uint64_t count = 0;
  for (std::int64_t y = y0; y < y1; y += step) {
    const std::uint8_t* row = rgba.data() + static_cast<std::size_t>(y) * width * 4;
    for (std::int64_t x = x0; x < x1; x += step) {
      const std::uint8_t* p = row + x * 4;
      sum += (0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]) / 255.0;
      ++count;
    }
  }
  return static_cast<float>(sum / static_cast<double>(count));
}

RegionLuminances region_luminances(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                   std::uint32_t height) {
  auto at = [&](float l, float t, float r, float b) {
    return region_luminance(rgba, width, height, l, t, r, b);
  };
  return RegionLuminances{at(0, 0, 1, 1), at(0.08f, 0.60f, 0.60f, 0.95f),
                          at(0.70f, 0.12f, 0.97f, 0.88f), at(0.08f, 0.72f, 0.95f, 0.96f),
                          at(0.20f, 0.20f, 0.80f, 0.60f)};
}

std::array<std::uint8_t, 256> build_contrast_lut() {
  std::array<std::uint8_t, 256> lut{};
  for (int v = 0; v < 256; ++v) {
    // White gives 0.5 * 1.08 + 0.5 = 1.04, is cut to 1, halved to 127.5 and rounded to 128, the
    // highest entry. Black falls to -0.04 and is cut to 0.
    const double c = std::min(1.0, std::max(0.0, (v / 255.0 - 0.5) * 1.08 + 0.5));
    lut[v] = static_cast<std::uint8_t>(std::clamp(std::round(c * 0.5 * 255.0), 0.0, 255.0));
  }
  return lut;
}

// The larger ratio is the scale at which the image covers the target on both sides. 4000 x 3000
// for 1920 x 1080: max(0.48, 0.36) = 0.48, so the crop is 4000 x 2250 at y = 375. Both image sides
// must be at least 1, since limit clamps between 1 and the side.
CoverCrop cover_crop(std::uint32_t image_width, std::uint32_t image_height,
                     std::uint32_t target_width, std::uint32_t target_height, float anchor_x) {
  const double c = std::max(static_cast<double>(target_width) / image_width,
                            static_cast<double>(target_height) / image_height);
  auto limit = [](double v, std::uint32_t hi) {
    return static_cast<std::uint32_t>(std::clamp(std::round(v), 1.0, static_cast<double>(hi)));
  };
  CoverCrop crop;
  crop.width = limit(target_width / c, image_width);
  crop.height = limit(target_height / c, image_height);
  const double a = std::clamp(static_cast<double>(anchor_x), 0.0, 1.0);  // NaN stays NaN
  // The subtraction cannot wrap, as limit kept the crop within the image. A NaN anchor counts as
  // the left edge.
  const double x0 = std::round((std::isnan(a) ? 0.0 : a) * (image_width - crop.width));
  crop.x = std::min(static_cast<std::uint32_t>(x0), image_width);
  crop.y = (image_height - crop.height) / 2;
  crop.width = std::min(crop.width, image_width - crop.x);
  crop.height = std::min(crop.height, image_height - crop.y);
  return crop;
}

namespace {

// The crop of a decoded picture scaled to exactly width x height.
Result<RgbaImage> fit_part(const RgbaView& part, std::uint32_t width, std::uint32_t height) {
  if (part.width == width && part.height == height) return copy_image(part);
  // The tent filter enlarges by linear interpolation between neighbouring pixels.
  const ResizeFilter filter =
      part.width < width ? ResizeFilter::Triangle : ResizeFilter::CatmullRom;
  // The crop keeps the target's proportions up to rounding, so comparing widths is enough to tell
  // enlarging from reducing.
  return resize_image(part, width, height, filter);
}

}  // namespace

namespace {

// Hands the pixels to a thread of their own to be freed: giving a decoded photo's tens of
// megabytes back to the system takes milliseconds the render need not wait for.
void release_in_background(RgbaImage&& image) {
  // With one CPU the pixels are not moved, and the caller's image frees them when it goes out of
  // scope.
  if (usable_cpu_count() < 2) return;
  std::thread([pixels = std::move(image.pixels)]() mutable { PixelBytes().swap(pixels); }).detach();
}

Result<RgbaImage> decode_photo_background(const std::filesystem::path& path, std::uint32_t width,
                                          std::uint32_t height, float anchor_x,
                                          std::size_t spare_cpus) {
  // A JPEG much larger than the picture may be decoded at 1/2, 1/4 or 1/8 of its size, never
  // below the picture's; only the crop's rows are decoded (a 4:3 photo on a 16:9 monitor loses
  // a quarter of them).
  DecodeOptions options;
  options.min_width = width;
  options.min_height = height;
  options.spare_cpus = spare_cpus;
  CoverCrop crop;
  // Fills crop while decode_image_file runs. The crop must be in the decoded image's pixels,
  // because its x and width are applied to that image below.
  options.rows = [&](std::uint32_t w, std::uint32_t h) {
    crop = cover_crop(w, h, width, height, anchor_x);
    return RowSpan{crop.y, crop.height};
  };
  auto image = decode_image_file(path, options);
  if (!image) return std::unexpected(image.error());
  if (image->empty()) return failf("{}: image has no pixels", path.string());
  // The top is 0 and not crop.y, because the decoded image begins at the crop's first row.
  auto fitted =
      fit_part(sub_view(view_of(*image), crop.x, 0, crop.width, crop.height), width, height);
  // Must follow the fit, whose view points into these pixels.
  release_in_background(std::move(*image));
  return fitted;
}

// The one photo being made ahead of its render, and what it was asked for.
struct Prefetch {
  std::filesystem::path path;
  std::uint32_t width = 0, height = 0;
  float anchor_x = 0;
  std::future<Result<RgbaImage>> photo;
};

std::mutex prefetch_mutex;
std::optional<Prefetch> prefetched;

}  // namespace

void prefetch_photo_background(const std::filesystem::path& path, std::uint32_t width,
                               std::uint32_t height, float anchor_x) {
  if (usable_cpu_count() < 2) return;
  // Declared before the lock so that it is destroyed after the unlock: the destructor of a future
  // from std::async waits for its thread, and a replaced decode still running would otherwise hold
  // up load_photo_background at the mutex. This call itself returns only when that decode has
  // ended.
  std::optional<Prefetch> replaced;
  const std::lock_guard lock(prefetch_mutex);
  replaced = std::move(prefetched);
  prefetched = Prefetch{
      path, width, height, anchor_x,
      // One CPU stays with the caller, which loads the fonts meanwhile.
      std::async(std::launch::async, decode_photo_background, path, width, height, anchor_x, 1)};
}

Result<RgbaImage> load_photo_background(const std::filesystem::path& path, std::uint32_t width,
                                        std::uint32_t height, float anchor_x) {
  std::optional<Prefetch> ahead;
  {
    const std::lock_guard lock(prefetch_mutex);
    // Exactly the same ask (the anchor compared bit for bit); anything else decodes anew.
    if (prefetched && prefetched->path == path && prefetched->width == width &&
        prefetched->height == height &&
        std::bit_cast<std::uint32_t>(prefetched->anchor_x) ==
            std::bit_cast<std::uint32_t>(anchor_x)) {
      ahead = std::move(prefetched);
      // Moving from an optional leaves it engaged, so the slot is emptied explicitly. A photo is
      // handed out once; the same request again decodes anew.
      prefetched.reset();
    }
  }
  // Waits outside the lock if the decode is still running; its error comes back as from a direct
  // call.
  if (ahead) return ahead->photo.get();
  return decode_photo_background(path, width, height, anchor_x, 0);
}

Result<RgbaImage> fit_cover(const RgbaImage& image, std::uint32_t width, std::uint32_t height,
                            float anchor_x) {
  const CoverCrop crop = cover_crop(image.width, image.height, width, height, anchor_x);
  return fit_part(sub_view(view_of(image), crop.x, crop.y, crop.width, crop.height), width, height);
}

}  // namespace vt
