// The two records of the update check: the release feed it fetches and what it remembers in
// "update.json" between checks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/json_value.h"

namespace vt {

// The release feed. Only version and url are used; the others are read and dropped.
struct Feed {
  std::string version;
  std::string date;
  std::string url;
  std::string sha256;
  std::uint64_t size = 0;
  std::vector<std::string> notes;
  std::string min_windows;

  friend bool operator==(const Feed&, const Feed&) = default;
};

// "update.json": when the last check ran (Unix seconds), the newer version it found, and the
// last version a notice was given for.
struct State {
  std::int64_t last_check = 0;
  std::optional<std::string> available;
  std::string notified;

  friend bool operator==(const State&, const State&) = default;
};

// The index of a feed key among the seven, or -1 for a key the reader skips.
long identify_feed_key(std::string_view key);

const JsonRecord<Feed>& json_record_of(const Feed*);    // "struct Feed"
const JsonRecord<State>& json_record_of(const State*);  // "struct State"

// A whole feed document.
JsonResult<Feed> feed_from_text(std::string_view text);
// A whole "update.json" document.
JsonResult<State> state_from_text(std::string_view text);
// "update.json" as pretty text: the three members in their order, written one by one.
std::string state_to_pretty_text(const State& state);

}  // namespace vt
