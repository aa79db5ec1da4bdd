// The settings page's API: the handler of each path under "/api/", picked by exact match.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/json_reader.h"
#include "server/api_reply.h"
#include "server/app_access.h"

namespace vt {

// Picks the handler by the whole path, as bytes (no decoding, no case folding, no trailing
// slash); every other path is the error "unknown endpoint {path}". The method is never looked
// at.
ApiReply route_api_request(AppAccess& app, std::string_view path, std::string_view query,
                           const Json& body);

// Body members read leniently: a body that is not an object, an absent member, or one of
// another JSON type gives the default.
std::string body_text(const Json& body, std::string_view key, std::string_view fallback = {});
bool body_flag(const Json& body, std::string_view key, bool fallback);
// A non-negative integer within 64 bits; any other number, and every other type, gives it.
std::uint64_t body_count(const Json& body, std::string_view key, std::uint64_t fallback);
// The string elements of an array member, in order; the others skipped; no array: empty.
std::vector<std::string> body_text_list(const Json& body, std::string_view key);

// How long the folder picker may stay open: a forgotten dialog must not hold the server.
inline constexpr std::chrono::minutes kFolderPickerLimit{10};

// The folder picker of the desktop: "zenity" asked for a folder; its output trimmed, none when
// empty, when no picker could start or when it was still open after `limit` (then ended). The
// last two are told to `log`.
std::optional<std::string> pick_photo_folder(const std::function<void(std::string_view)>& log,
                                             std::chrono::milliseconds limit = kFolderPickerLimit);

}  // namespace vt
