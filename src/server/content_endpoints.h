// The settings page's edits of the user's content in the shared Store: hidden and favourite
// quotes, own quotes, dated events, imported quotes and the resolution lines. Each change is
// made and saved under the Store lock; a failed save keeps the change, is logged, and adds a
// "warning" to the reply. Refresh goes to the worker only for what the wallpaper shows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/event.h"
#include "model/json_reader.h"
#include "server/api_reply.h"
#include "server/app_access.h"

namespace vt {

inline constexpr std::string_view kQuoteEmpty = "The quote is empty";
inline constexpr std::string_view kEventIncomplete = "An event needs a title and a date";
inline constexpr std::uint64_t kResolutionCountMax = 9999;

// "/api/hide" and "/api/favourite": every entry equal to id removed, then id appended when on.
ApiReply hide_reply(AppAccess& app, const Json& body);
ApiReply favourite_reply(AppAccess& app, const Json& body);
ApiReply quote_reply(AppAccess& app, const Json& body);
ApiReply quote_delete_reply(AppAccess& app, const Json& body);
ApiReply event_reply(AppAccess& app, const Json& body);
ApiReply event_delete_reply(AppAccess& app, const Json& body);
ApiReply import_reply(AppAccess& app, const Json& body);
// Every path that begins with "/api/resolution": the periods begun since are opened first, then
// the path's own action; a path of the prefix that names none is an unknown endpoint.
ApiReply resolution_family_reply(AppAccess& app, std::string_view path, const Json& body);

// "ev-{unix ms}-{count of events}", the count raised while an event already has the id, so a
// new event never takes another's id.
std::string new_event_id(const std::vector<Event>& events, std::int64_t unix_ms);

}  // namespace vt
