// The settings page's files, built into the program: no file is read to serve them.
#pragma once

#include <span>
#include <string_view>

namespace vt {

struct PageAsset {
  std::string_view path;
  std::string_view content_type;
  std::string_view bytes;
};

// The asset served at exactly this path ("/" and "/index.html" are the document), or none.
const PageAsset* find_page_asset(std::string_view path);

// Every asset, the document once per path.
std::span<const PageAsset> page_assets();

}  // namespace vt
