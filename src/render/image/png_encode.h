// The PNG encoder: 8-bit RGBA, fast compression, an adaptive filter per row. Rows are filtered
// and compressed in parallel bands that form one zlib stream, so a 4K picture takes a few tens of
// milliseconds instead of most of a second.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "base/error.h"
#include "render/image/rgba_image.h"

namespace vt {

// Receives the encoded bytes in order; an error stops the encoding and is returned unchanged.
using PngSink = std::function<Status(std::span<const std::uint8_t>)>;

// Writes the view as a PNG. Opaque pixels are written as they are; pixels with alpha below 255
// are un-premultiplied, since PNG stores straight alpha.
Status encode_png(const RgbaView& image, const PngSink& sink);

// The same into a byte buffer.
Result<std::vector<std::uint8_t>> encode_png(const RgbaView& image);

}  // namespace vt
