// The real fonts of the source tree, loaded once for every render test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "render/text/font_context.h"

namespace vt::testing {

inline const FontContext& test_fonts() {
  static const FontContext fonts =
      load_font_database(std::filesystem::path(VT_SOURCE_RESOURCES) / "fonts");
  return fonts;
}

inline std::filesystem::path starter_photo(const char* file) {
  return std::filesystem::path(VT_SOURCE_RESOURCES) / "photos" / file;
}

// Sets an environment variable for one scope and puts the old state back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace vt::testing
