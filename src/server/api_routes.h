// The settings page's API: the handler of each path under "/api/", picked by exact match.
#pragma once

#include <cstdint>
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

// The folder picker of the desktop: "zenity" asked for a folder; its output trimmed, none
// when empty or when it could not be started.
std::optional<std::string> pick_photo_folder();

}  // namespace vt
