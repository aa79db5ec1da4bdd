/*
 * Turns a saver picture back into RGBA, stretches it to the window's size if needed and saves it
 * as a PNG file. Failures end up in the log and not with the caller.
 */
#include "screensaver/saver_pictures.h"

#include <fmt/format.h>

#include <utility>

#include "model/app_log.h"
#include "render/image/image_resize.h"
#include "render/png_files.h"

namespace vt {

void write_saver_picture(const std::filesystem::path& file, const SaverPicture& picture,
                         std::uint32_t width, std::uint32_t height) {
  RenderedImage image{picture.width, picture.height, {picture.bgra.begin(), picture.bgra.end()}};
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    std::swap(image.pixels[i], image.pixels[i + 2]);
    image.pixels[i + 3] = 255;  // a bitmap's fourth byte is not drawn
  }
  // A zero width or height means no stretching: the picture is saved in its own size.
  if (width > 0 && height > 0 && (width != image.width || height != image.height)) {
    // The view borrows the pixels of `image`, so `image` may be replaced only once the resize is
    // done. If the resize fails, no file is written.
    const RgbaView view{image.pixels.data(), image.width, image.height,
                        std::size_t{image.width} * 4};
    auto stretched = resize_image(view, width, height, ResizeFilter::Triangle);
    if (!stretched) {
      append_log(fmt::format("screen saver paint: {:#}", stretched.error()));
      return;
    }
    image = RenderedImage{stretched->width, stretched->height, std::move(stretched->pixels)};
  }
  if (auto saved = save_png(image, file); !saved)
    append_log(fmt::format("screen saver paint: {}: {:#}", file.string(), saved.error()));
}

}  // namespace vt
