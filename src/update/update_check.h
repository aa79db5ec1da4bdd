// The update check: one look at the release feed, compared with the running version, its
// outcome remembered in "update.json" and logged, and a notice the first time the background
// check finds a newer version. Nothing is downloaded: the check only tells.
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/json_value.h"
#include "model/update_records.h"
#include "update/feed_fetch.h"

namespace vt {

// Version texts in messages are cut to this many characters.
inline constexpr std::size_t kVersionTextLimit = 80;
// After a failed check, last_check is put this far back, so the next try comes a day later.
inline constexpr std::int64_t kRetryOffsetSeconds = 518400;

struct ParsedVersion {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t patch = 0;

  friend auto operator<=>(const ParsedVersion&, const ParsedVersion&) = default;
};

// Three dot-separated numbers of 1 to 9 ASCII digits, after trimming white space and one
// leading lower-case "v"; none for anything else.
std::optional<ParsedVersion> parse_version(std::string_view text);

// The text with every control character (C0, DEL, C1) replaced by a blank, so that text from
// the feed can never break a log line, a notice or a menu label.
std::string printable_text(std::string_view text);
// The first `limit` characters of a UTF-8 text.
std::string first_chars(std::string_view text, std::size_t limit);

enum class UpdateOutcome { Current, Newer, Error };
// "current", "newer", "error".
std::string_view outcome_word(UpdateOutcome outcome);

struct UpdateCheckResult {
  std::string message;  // the log line
  UpdateOutcome outcome = UpdateOutcome::Error;
  std::optional<std::string> version;          // the feed's version; none for an error
  std::optional<std::string> balloon_version;  // set when a notice was due
};

// What a check reaches: the feed, "update.json", the time, the log and the notice.
struct UpdateEnv {
  FeedEndpoint feed{};
  std::filesystem::path state_file{};
  std::function<std::int64_t()> now_seconds{};
  std::function<void(std::string_view)> log{};
  // Shows the notice of a newer version; none: no notice can be shown.
  std::function<void(std::string_view title, std::string_view text)> show_balloon{};
};

// The env's time, or the system clock's when it has none.
std::int64_t update_now(const UpdateEnv& env);

// The built-in feed, "update.json" in the local folder, the system clock and the application
// log; no notice.
UpdateEnv program_update_env();

// The State of the file; the empty State when it is missing, unreadable or does not parse.
State read_update_state(const std::filesystem::path& file);
// Writes the State through a temporary file and a rename, so a reader never sees half of it.
Status write_update_state(const std::filesystem::path& file, const State& state);

// One check, under the process's update lock; `from_page` when the settings page asked.
UpdateCheckResult check_for_update(bool from_page, const UpdateEnv& env);

// A check asked by the settings page, as the page's reply:
// {"ok": true, "result", "version", "available"}.
Json check_updates_now(const UpdateEnv& env);
Json check_updates_now();

// The newer version "update.json" remembers, when it parses and is greater than the running
// version; control characters become blanks.
std::optional<std::string> update_available_version(const std::filesystem::path& state_file);
std::optional<std::string> update_available_version();

}  // namespace vt
