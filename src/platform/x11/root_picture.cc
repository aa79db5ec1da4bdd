#include "platform/x11/root_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/image/image_resize.h"

namespace vt {
namespace {

// The picture at the monitor's size: as it is when it already has that size, else scaled to
// cover it and cut to it around the centre.
Result<RgbaImage> fill_to(const RgbaImage& picture, std::uint32_t width, std::uint32_t height) {
  if (picture.width == width && picture.height == height) return copy_image(view_of(picture));
  const double scale = std::max(static_cast<double>(width) / picture.width,
                                static_cast<double>(height) / picture.height);
  const auto scaled_w = std::max<std::uint32_t>(
      width, static_cast<std::uint32_t>(std::ceil(picture.width * scale - 1e-9)));
  const auto scaled_h = std::max<std::uint32_t>(
      height, static_cast<std::uint32_t>(std::ceil(picture.height * scale - 1e-9)));
  const auto cut = [&](const RgbaImage& from) {
    return copy_image(
        sub_view(view_of(from), (scaled_w - width) / 2, (scaled_h - height) / 2, width, height));
  };
  // Already as large as it has to be in one direction and larger in the other: only cut.
  if (scaled_w == picture.width && scaled_h == picture.height) return cut(picture);
  auto scaled = resize_image(view_of(picture), scaled_w, scaled_h, ResizeFilter::Triangle);
  if (!scaled) return std::unexpected(scaled.error());
  return cut(*scaled);
}

}  // namespace

Result<RgbaImage> compose_root_picture(std::uint32_t width, std::uint32_t height,
                                       const std::vector<PlacedPicture>& pictures) {
  if (auto s = check_image_size(width, height); !s) return std::unexpected(s.error());
  RgbaImage root = RgbaImage::uninitialised(width, height);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* row = root.row(y);
    for (std::uint32_t x = 0; x < width; ++x) {
      row[x * 4 + 0] = row[x * 4 + 1] = row[x * 4 + 2] = 0;
      row[x * 4 + 3] = 255;
    }
  }
  for (const PlacedPicture& placed : pictures) {
    const Rect& m = placed.monitor;
    const std::int64_t mw = std::int64_t{m.right} - m.left;
    const std::int64_t mh = std::int64_t{m.bottom} - m.top;
    if (placed.picture == nullptr || placed.picture->empty() || mw < 1 || mh < 1) continue;
    // The part of the monitor on the screen.
    const std::int64_t x0 = std::max<std::int64_t>(m.left, 0);
    const std::int64_t y0 = std::max<std::int64_t>(m.top, 0);
    const std::int64_t x1 = std::min<std::int64_t>(m.right, width);
    const std::int64_t y1 = std::min<std::int64_t>(m.bottom, height);
    if (x0 >= x1 || y0 >= y1) continue;
    if (auto s = check_image_size(mw, mh); !s) return std::unexpected(s.error());
    auto filled =
        fill_to(*placed.picture, static_cast<std::uint32_t>(mw), static_cast<std::uint32_t>(mh));
    if (!filled) return std::unexpected(filled.error());
    for (std::int64_t y = y0; y < y1; ++y) {
      const std::uint8_t* from =
          filled->row(static_cast<std::uint32_t>(y - m.top)) + (x0 - m.left) * 4;
      std::uint8_t* to = root.row(static_cast<std::uint32_t>(y)) + x0 * 4;
      // Premultiplied over black is the colour itself; the screen is opaque.
      for (std::int64_t x = 0; x < x1 - x0; ++x) {
        to[x * 4 + 0] = from[x * 4 + 0];
        to[x * 4 + 1] = from[x * 4 + 1];
        to[x * 4 + 2] = from[x * 4 + 2];
        to[x * 4 + 3] = 255;
      }
    }
  }
  return root;
}

}  // namespace vt
