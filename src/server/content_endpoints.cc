/*
 * Applies the settings page's edits to the shared Store. An edit answers not_in_build when there
 * is no Store access, reads and checks the body before the lock is taken, makes its change in work
 * given to change_shared_store, and puts the warning that comes back into the reply. The
 * resolution paths share one function with more steps: open new periods, act, then read the view
 * under the lock again.
 */
#include "server/content_endpoints.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/civil_date.h"
#include "base/unicode.h"
#include "content/events.h"
#include "content/quotes/own_quotes.h"
#include "content/quotes/quote_import.h"
#include "content/quotes/quote_text.h"
#include "content/resolutions/resolution_editing.h"
#include "content/resolutions/resolution_periods.h"
#include "content/resolutions/resolution_rollover.h"
#include "content/resolutions/resolution_views.h"
#include "model/event_json.h"
#include "model/quote_json.h"
#include "model/resolution_json.h"
#include "server/api_routes.h"
#include "server/store_change.h"

namespace vt {
namespace {

const Clock& clock_of(const AppAccess& app) { return app.clock ? *app.clock : system_clock(); }

ApiReply reply_error(std::string_view message) {
  return ApiReply::of_error(Error(std::string(message)));
}

// The id is erased before it is appended, so it ends up in the list at most once, and last: with
// a, b, a stored, id "a" gives b, a when on and b when off. A body without "on" means on.
ApiReply toggle_in_list(AppAccess& app, std::string_view path, const Json& body,
                        std::vector<std::string> Store::*list) {
  if (!app.with_store) return not_in_build(path);
  const std::string id = body_text(body, "id");
  const bool on = body_flag(body, "on", true);
  auto warning = change_shared_store(app, [&](Store& store) {
    std::vector<std::string>& ids = store.*list;
    std::erase(ids, id);
    if (on) ids.push_back(id);
    return true;
  });
  return with_warning(ok_reply(), warning);
}

// With no worker this does nothing instead of giving an error, because the change itself has
// already been made.
void send_refresh(AppAccess& app) {
  if (app.send_worker_command) app.send_worker_command(WorkerRequest::Refresh);
}

}  // namespace

ApiReply hide_reply(AppAccess& app, const Json& body) {
  return toggle_in_list(app, "/api/hide", body, &Store::hidden);
}

ApiReply favourite_reply(AppAccess& app, const Json& body) {
  return toggle_in_list(app, "/api/favourite", body, &Store::favourites);
}

ApiReply quote_reply(AppAccess& app, const Json& body) {
  if (!app.with_store) return not_in_build("/api/quote");
  auto read = quote_from_json_value(body);
  if (!read) return reply_error(read.error().message);
  Quote quote = std::move(*read);
  // Trimmed before the language and the id are worked out from it, so blanks around the same text
  // do not lead to a second id.
  quote.text = std::string(trim_white_space(quote.text));
  // Asterisks only mark stressed words: a text of asterisks alone says nothing.
  if (is_blank_quote_text(quote.text)) return reply_error(kQuoteEmpty);
  if (trim_white_space(quote.author).empty()) quote.author = "Me";
  // Set whatever the body says, unlike lang and id, which are filled in only when empty.
  quote.origin = "mine";
  if (quote.lang.empty()) quote.lang = text_language(quote.text);
  if (quote.id.empty()) quote.id = own_quote_id(quote.text);

  auto warning = change_shared_store(app, [&](Store& store) {
    // A known id replaces that quote in its place, and a new one goes to the end. The quote is
    // copied, not moved, as the reply still needs it.
    auto same = std::find_if(store.quotes.begin(), store.quotes.end(),
                             [&](const Quote& q) { return q.id == quote.id; });
    if (same != store.quotes.end()) {
      *same = quote;
    } else {
      store.quotes.push_back(quote);
    }
    return true;
  });
  return with_warning(ApiReply::of_json({{"ok", true}, {"quote", quote_to_json(quote)}}), warning);
}

ApiReply quote_delete_reply(AppAccess& app, const Json& body) {
  if (!app.with_store) return not_in_build("/api/quote/delete");
  const std::string id = body_text(body, "id");
  auto warning = change_shared_store(app, [&](Store& store) {
    std::erase_if(store.quotes, [&](const Quote& q) { return q.id == id; });
    return true;
  });
  return with_warning(ok_reply(), warning);
}

// With 2 events at 1000 ms the first try is "ev-1000-2", then "ev-1000-3" if that is taken. The
// loop ends because n events can take at most n of the ids tried.
std::string new_event_id(const std::vector<Event>& events, std::int64_t unix_ms) {
  for (std::size_t count = events.size();; ++count) {
    std::string id = fmt::format("ev-{}-{}", unix_ms, count);
    if (std::none_of(events.begin(), events.end(), [&](const Event& e) { return e.id == id; }))
      return id;
  }
}

ApiReply event_reply(AppAccess& app, const Json& body) {
  if (!app.with_store) return not_in_build("/api/event");
  auto read = event_from_json_value(body);
  if (!read) return reply_error(read.error().message);
  Event event = std::move(*read);
  if (trim_white_space(event.title).empty() || !parse_event_date(event.date))
    return reply_error(kEventIncomplete);

  auto warning = change_shared_store(app, [&](Store& store) {
    // The id depends on the events stored now, so it is made under the lock; the reply then tells
    // the page which id was given.
    if (event.id.empty()) event.id = new_event_id(store.events, clock_of(app).unix_ms());
    auto same = std::find_if(store.events.begin(), store.events.end(),
                             [&](const Event& e) { return e.id == event.id; });
    if (same != store.events.end()) {
      *same = event;
    } else {
      store.events.push_back(event);
    }
    // At most one focus event.
    if (event.focus) {
      // One pass gives the mark to this event and takes it from the others. An event saved without
      // focus skips it, leaving another's mark alone.
      for (Event& e : store.events) e.focus = e.id == event.id;
    }
    // Stable, so events of one date keep their order, with a new one after those already there.
    std::stable_sort(store.events.begin(), store.events.end(),
                     [](const Event& a, const Event& b) { return a.date < b.date; });
    return true;
  });
  // Sent after the change, so the worker can find the new event, and also when the save failed,
  // because the shared Store holds it anyway.
  send_refresh(app);
  return with_warning(ApiReply::of_json({{"ok", true}, {"event", event_to_json(event)}}), warning);
}

ApiReply event_delete_reply(AppAccess& app, const Json& body) {
  if (!app.with_store) return not_in_build("/api/event/delete");
  const std::string id = body_text(body, "id");
  auto warning = change_shared_store(app, [&](Store& store) {
    std::erase_if(store.events, [&](const Event& e) { return e.id == id; });
    return true;
  });
  send_refresh(app);
  return with_warning(ok_reply(), warning);
}

ApiReply import_reply(AppAccess& app, const Json& body) {
  if (!app.with_store) return not_in_build("/api/import");
  auto quotes = import_quotes(body_text(body, "name", "quotes.txt"), body_text(body, "text"));
  if (!quotes) return ApiReply::of_error(std::move(quotes.error()));
  std::size_t added = 0;
  auto warning = change_shared_store(app, [&](Store& store) {
    added = merge_imported_quotes(store, std::move(*quotes));
    return true;
  });
  return with_warning(ApiReply::of_json({{"ok", true}, {"added", added}}), warning);
}

namespace {

constexpr std::string_view kResolutionPrefix = "/api/resolution";

// The kind a request's period member names, or none.
std::optional<Period> requested_period(const Json& body) {
  return parse_period_name(body_text(body, "period"));
}

}  // namespace

ApiReply resolution_family_reply(AppAccess& app, std::string_view path, const Json& body) {
  if (!app.with_store) return not_in_build(path);
  const Clock& clock = clock_of(app);
  // Copied before the Store's lock is taken, since work under with_store runs with that lock only.
  const Settings settings = copy_shared_settings(app);
  const WeekStart week_start = settings.week_start;
  // Read once, so the rollover and the views agree on the day even when midnight passes meanwhile.
  const CivilDate today = CivilDate::today(clock);

  std::optional<std::string> warning = change_shared_store(app, [&](Store& store) {
    return roll_resolution_periods(store, today, week_start, settings.resolutions.carry_over,
                                   clock);
  });
  // Takes the warning by reference, so the reply also carries one set by a later save.
  const auto warn = [&](ApiReply reply) { return with_warning(std::move(reply), warning); };
  const std::string id = body_text(body, "id");

  if (path == "/api/resolutions" || path == "/api/resolutions/history") {
    const std::optional<Period> kind = requested_period(body);
    if (!kind) return reply_error(kNeedsPeriodKind);
    Json out;
    app.with_store([&](Store& store) {
      if (path == "/api/resolutions") {
        const CivilDate start = read_date_text(body_text(body, "start")).value_or(today);
        out = resolutions_view_json(store, *kind, start, today, week_start);
      } else {
        out = {{"history", resolution_history_entries_json(
                               resolution_history(store, *kind, today, week_start))}};
      }
    });
    return warn(ApiReply::of_json(std::move(out)));
  }

  // One action on a line; the Store is saved whatever the action gave.
  std::optional<Result<Resolution>> done;
  // Runs one action under the lock and keeps its line or error in done. A warning from the
  // rollover stays unless this save brings a new one.
  const auto act = [&](const std::function<Result<Resolution>(Store&)>& action) {
    if (auto w = change_shared_store(app, [&](Store& store) {
          done = action(store);
          return true;
        }))
      warning = w;
  };
  if (path == kResolutionPrefix) {
    act([&](Store& store) {
      return id.empty() ? add_resolution(store, body, week_start, clock)
                        : edit_resolution(store, body);
    });
  } else if (path == "/api/resolution/tick") {
    const bool on = body_flag(body, "on", true);
    act([&](Store& store) { return tick_resolution(store, id, on); });
  } else if (path == "/api/resolution/count") {
    // The limit is applied in 64 bits, before the cast: 4294967297 becomes 9999, where casting
    // first would make it 1. A missing or negative count sets 0.
    const auto count =
        static_cast<std::uint32_t>(std::min(body_count(body, "count", 0), kResolutionCountMax));
    act([&](Store& store) { return set_resolution_count(store, id, count); });
  } else if (path == "/api/resolution/delete") {
    // Tells a line that is already gone from a deleted one, so the reply can be a plain ok;
    // without the line there is no period to show.
    bool gone = false;
    act([&](Store& store) -> Result<Resolution> {
      if (auto line = delete_resolution(store, id)) return *line;
      gone = true;
      return std::unexpected(Error(std::string(kResolutionGone)));
    });
    // A second delete from a page that has not caught up yet is no failure.
    if (gone) return warn(ok_reply());
  } else if (path == "/api/resolution/reorder") {
    const std::vector<std::string> ids = body_text_list(body, "ids");
    act([&](Store& store) { return reorder_resolutions(store, ids, week_start); });
  } else {
    // Returning here also keeps done from being read below while it is still empty: the other
    // branches have all called act.
    return ApiReply::of_error(Error("unknown endpoint " + std::string(path)));
  }
  if (!*done) return warn(ApiReply::of_error(std::move(done->error())));
  const Resolution& line = **done;

  // The test below compares period starts, not days: with weeks from Monday, Wednesday and Friday
  // of one week both give its Monday and so count as the same period.
  const LinePeriod period = resolution_period(line, week_start, today);
  // The wallpaper shows the current period's lines only.
  if (settings.resolutions.enabled && period_start(period.kind, today, week_start) ==
                                          period_start(period.kind, period.start, week_start))
    send_refresh(app);
  // Read under a fresh lock, so the view may include another request's change; the line is the
  // copy the action gave.
  Json view;
  app.with_store([&](Store& store) {
    view = resolutions_view_json(store, period.kind, period.start, today, week_start);
  });
  return warn(
      ApiReply::of_json({{"ok", true}, {"line", resolution_to_json(line)}, {"view", view}}));
}

}  // namespace vt
