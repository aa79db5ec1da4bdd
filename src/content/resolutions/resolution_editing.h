// The changes the settings page and the tray menu make to the store's resolution lines. Each
// either changes the store and returns a copy of the line, or returns a message for the user
// (the error's text) and changes nothing.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "model/enum_types.h"
#include "model/resolution.h"
#include "model/store.h"

namespace vt {

inline constexpr std::string_view kNeedsPeriodKind = "Year, month or week?";
inline constexpr std::string_view kNeedsPeriodStart = "A resolution needs its period";
inline constexpr std::string_view kNeedsWords = "A resolution needs a few words";
inline constexpr std::string_view kResolutionGone = "That resolution is gone";
inline constexpr std::string_view kHasNoCount = "This resolution has no count";

inline constexpr std::size_t kResolutionTitleMax = 60;  // code points
inline constexpr std::uint32_t kResolutionTargetMax = 9999;

// Trimmed, cut to 60 characters, trimmed at the end again; empty is kNeedsWords.
Result<std::string> clean_resolution_title(std::string_view text);

// Body members: period, start, title (strings), target (a non-negative integer), repeat and
// poster (booleans); a member of another kind counts as absent.
Result<Resolution> add_resolution(Store& store, const nlohmann::json& body, WeekStart week_start,
                                  const Clock& clock = system_clock());
// Body members: id, and any of title, target, repeat, poster to change.
Result<Resolution> edit_resolution(Store& store, const nlohmann::json& body);
Result<Resolution> tick_resolution(Store& store, std::string_view id, bool on);
Result<Resolution> set_resolution_count(Store& store, std::string_view id, std::uint32_t count);
// The tray's click: one step further on a counted line, open again when done; a flip otherwise.
Result<Resolution> toggle_resolution_line(Store& store, std::string_view id);
// Removes every line with the id; the first of them, or none when no line has it.
std::optional<Resolution> delete_resolution(Store& store, std::string_view id);
// Numbers the lines of the first id's period: the listed ones in list order, then the others.
Result<Resolution> reorder_resolutions(Store& store, const std::vector<std::string>& ids,
                                       WeekStart week_start);

}  // namespace vt
