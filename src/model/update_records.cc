/*
 * Maps the update feed and the remembered check state to JSON. Both are read through their member
 * tables, but only the state is ever written, and that writer spells its keys out itself.
 */
#include "model/update_records.h"

namespace vt {

namespace {

constexpr JsonMember<Feed> kFeedMembers[] = {
    json_member<&Feed::version>("version"),
    json_member<&Feed::date>("date"),
    json_member<&Feed::url>("url"),
    json_member<&Feed::sha256>("sha256"),
    json_member<&Feed::size>("size"),
    json_member<&Feed::notes>("notes"),
    json_member<&Feed::min_windows>("min_windows"),
};
constexpr JsonRecord<Feed> kFeedRecord{"struct Feed", kFeedMembers};

constexpr JsonMember<State> kStateMembers[] = {
    json_member<&State::last_check>("last_check"),
    json_member<&State::available>("available"),
    json_member<&State::notified>("notified"),
};
constexpr JsonRecord<State> kStateRecord{"struct State", kStateMembers};

}  // namespace

// The index follows the table order: "version" gives 0 and "min_windows" gives 6. Reordering the
// table changes these numbers for callers.
long identify_feed_key(std::string_view key) { return kFeedRecord.find(key); }

const JsonRecord<Feed>& json_record_of(const Feed*) { return kFeedRecord; }
const JsonRecord<State>& json_record_of(const State*) { return kStateRecord; }

JsonResult<Feed> feed_from_text(std::string_view text) { return json_from_text<Feed>(text); }

JsonResult<State> state_from_text(std::string_view text) { return json_from_text<State>(text); }

// Does not consult kStateMembers, so a member added to State needs an entry in the table and a
// line here, under the same key.
std::string state_to_pretty_text(const State& state) {
  JsonPrettyWriter w;
  w.begin_object();
  write_json_member_i64(w, "last_check", state.last_check);
  write_json_member_opt_string(w, "available", state.available);
  write_json_member_string(w, "notified", state.notified);
  w.end_object();
  return w.take();
}

}  // namespace vt
