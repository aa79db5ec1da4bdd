#include "render/text/font_database.h"

namespace vt {

FontDatabase::~FontDatabase() = default;

std::shared_ptr<const FontDatabase> FontDatabase::empty() {
  return std::shared_ptr<const FontDatabase>(new FontDatabase());
}

std::shared_ptr<const FontDatabase> FontDatabase::load(const std::filesystem::path&) {
  return empty();
}

std::vector<const FontFace*> FontDatabase::fallback_faces(const FontRequest&,
                                                          std::string_view) const {
  return {};
}

const FontFace* FontDatabase::match_family(std::string_view, int, bool) const { return nullptr; }

}  // namespace vt
