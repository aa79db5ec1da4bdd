// One quote: the user's own, a built-in pack's, or a resolution line shown as a quote.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vt {

struct Quote {
  std::string id;
  std::string text;  // asterisks mark stressed words
  std::string author;
  std::string source_title;
  std::optional<std::string> source_url;
  std::optional<std::int32_t> year;
  std::vector<std::string> tags;
  std::string lang;
  bool verified = false;
  std::string origin;  // "seed", "motto", "mine" or "resolution"

  friend bool operator==(const Quote&, const Quote&) = default;
};

}  // namespace vt
