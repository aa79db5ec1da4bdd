/*
 * Turns one API request into one reply: a table pairs each path with a small handler, and
 * route_api_request calls the one whose path matches. A handler calls a function of AppAccess or
 * passes the request on to an endpoint. An optional function is tested before it is called, since
 * calling an empty std::function throws; the answer is then not_in_build or, for the folder
 * picker, the fallback at the end.
 */
#include "server/api_routes.h"

#include <fmt/format.h>

#include <array>
#include <string>

#include "base/unicode.h"
#include "base/utf8.h"
#include "platform/processes.h"
#include "server/content_endpoints.h"
#include "server/preview_endpoint.h"
#include "server/settings_save.h"
#include "server/state_reply.h"
#include "server/store_change.h"

namespace vt {

namespace {

using Handler = ApiReply (*)(AppAccess& app, std::string_view path, std::string_view query,
                             const Json& body);

// The command is only queued, so the ok reply says that the worker was told, not that the
// wallpaper has changed.
ApiReply send_command(AppAccess& app, std::string_view path, WorkerRequest command) {
  if (!app.send_worker_command) return not_in_build(path);
  app.send_worker_command(command);
  return ok_reply();
}

ApiReply ping(AppAccess&, std::string_view, std::string_view, const Json&) { return ok_reply(); }

ApiReply next(AppAccess& app, std::string_view path, std::string_view, const Json&) {
  return send_command(app, path, WorkerRequest::Next);
}

ApiReply prev(AppAccess& app, std::string_view path, std::string_view, const Json&) {
  return send_command(app, path, WorkerRequest::Prev);
}

ApiReply restore(AppAccess& app, std::string_view path, std::string_view, const Json&) {
  return send_command(app, path, WorkerRequest::Restore);
}

ApiReply state(AppAccess& app, std::string_view, std::string_view, const Json&) {
  return ApiReply::of_json(build_state_reply(app));
}

// The link must equal one of the four names byte for byte, so "Home" or an absent link is refused.
// This comes before the callback's test, so an unknown link gives the same error in every build.
ApiReply open_link(AppAccess& app, std::string_view path, std::string_view, const Json& body) {
  static constexpr std::array<std::string_view, 4> kPages = {"home", "wallpapers", "premium",
                                                             "download"};
  const std::string link = body_text(body, "link");
  if (std::find(kPages.begin(), kPages.end(), link) == kPages.end())
    return ApiReply::of_error(Error("unknown link " + link));
  if (!app.open_web_page) return not_in_build(path);
  app.open_web_page(link);
  return ok_reply();
}

ApiReply pick_folder(AppAccess& app, std::string_view, std::string_view, const Json&) {
  std::optional<std::string> path =
      app.pick_folder ? app.pick_folder() : pick_photo_folder(app.log);
  // Choosing nothing is no error: "path" is then null. Both branches are made Json because the two
  // sides of ?: need a common type.
  return ApiReply::of_json({{"path", path ? Json(*path) : Json(nullptr)}});
}

ApiReply preview(AppAccess& app, std::string_view, std::string_view query, const Json& body) {
  return preview_reply(app, query, body);
}

ApiReply settings(AppAccess& app, std::string_view, std::string_view, const Json& body) {
  return settings_save_reply(app, body);
}

ApiReply hide(AppAccess& app, std::string_view, std::string_view, const Json& body) {
  return hide_reply(app, body);
}

ApiReply favourite(AppAccess& app, std::string_view, std::string_view, const Json& body) {
  return favourite_reply(app, body);
}

ApiReply quote(AppAccess& app, std::string_view, std::string_view, const Json& body) {
  return quote_reply(app, body);
}

ApiReply quote_delete(AppAccess& app, std::string_view, std::string_view, const Json& body) {
  return quote_delete_reply(app, body);
}

ApiReply event(AppAccess& app, std::string_view, std::string_view, const Json& body) {
  return event_reply(app, body);
}

ApiReply event_delete(AppAccess& app, std::string_view, std::string_view, const Json& body) {
  return event_delete_reply(app, body);
}

ApiReply import(AppAccess& app, std::string_view, std::string_view, const Json& body) {
  return import_reply(app, body);
}

// Serves seven rows of the table, so the path goes along: resolution_family_reply picks the action
// by it.
ApiReply resolutions(AppAccess& app, std::string_view path, std::string_view, const Json& body) {
  return resolution_family_reply(app, path, body);
}

// Takes seconds: the checks render test pictures.
ApiReply doctor(AppAccess& app, std::string_view path, std::string_view, const Json&) {
  if (!app.run_doctor) return not_in_build(path);
  const std::vector<std::string> lines = app.run_doctor();
  return ApiReply::of_json({{"text", fmt::format("{}", fmt::join(lines, "\n"))}});
}

ApiReply update_check(AppAccess& app, std::string_view path, std::string_view, const Json&) {
  if (!app.check_updates_now) return not_in_build(path);
  return ApiReply::of_json(app.check_updates_now());
}

// "ok" says that the request was handled, "started" whether a run began: a run already going gives
// ok true and started false, while a failed start is an error reply.
ApiReply saver_test(AppAccess& app, std::string_view path, std::string_view, const Json&) {
  if (!app.start_saver_test) return not_in_build(path);
  Result<bool> started = app.start_saver_test();
  if (!started) return ApiReply::of_error(std::move(started.error()));
  return ApiReply::of_json({{"ok", true}, {"started", *started}});
}

struct Route {
  std::string_view path;
  Handler handler;
};

// Paths are compared whole, so the order of the rows does not matter while each path appears once.
// A new action under "/api/resolution" also needs its branch in resolution_family_reply.
constexpr Route kRoutes[] = {
    {"/api/ping", ping},
    {"/api/next", next},
    {"/api/prev", prev},
    {"/api/restore", restore},
    {"/api/state", state},
    {"/api/doctor", doctor},
    {"/api/open", open_link},
    {"/api/pick-folder", pick_folder},
    {"/api/update/check", update_check},
    {"/api/screensaver/test", saver_test},
    {"/api/preview", preview},
    {"/api/settings", settings},
    {"/api/hide", hide},
    {"/api/favourite", favourite},
    {"/api/quote", quote},
    {"/api/quote/delete", quote_delete},
    {"/api/event", event},
    {"/api/event/delete", event_delete},
    {"/api/import", import},
    {"/api/resolution", resolutions},
    {"/api/resolution/tick", resolutions},
    {"/api/resolution/count", resolutions},
    {"/api/resolution/delete", resolutions},
    {"/api/resolution/reorder", resolutions},
    {"/api/resolutions", resolutions},
    {"/api/resolutions/history", resolutions},
};

}  // namespace

// The fallback stands in for a missing or non-string member, not for an empty one: {"name": ""}
// gives "" and {"name": 5} gives the fallback.
std::string body_text(const Json& body, std::string_view key, std::string_view fallback) {
  if (body.is_object()) {
    if (auto it = body.find(key); it != body.end() && it->is_string())
      return it->get<std::string>();
  }
  return std::string(fallback);
}

// Numbers and strings are not turned into flags: with a fallback of true, {"on": 0} and {"on":
// "false"} both give true.
bool body_flag(const Json& body, std::string_view key, bool fallback) {
  if (body.is_object()) {
    if (auto it = body.find(key); it != body.end() && it->is_boolean()) return it->get<bool>();
  }
  return fallback;
}

// The test is on the stored number type, so 3 is read while -1 and 2.5 give the fallback. The
// caller sets its own upper bound before narrowing.
std::uint64_t body_count(const Json& body, std::string_view key, std::uint64_t fallback) {
  if (body.is_object()) {
    if (auto it = body.find(key); it != body.end() && it->is_number_unsigned())
      return it->get<std::uint64_t>();
  }
  return fallback;
}

std::vector<std::string> body_text_list(const Json& body, std::string_view key) {
  std::vector<std::string> out;
  if (!body.is_object()) return out;
  auto it = body.find(key);
  if (it == body.end() || !it->is_array()) return out;
  for (const Json& e : *it)
    if (e.is_string()) out.push_back(e.get<std::string>());
  return out;
}

// A path the table lacks, such as "/api/resolution/x", still goes to the resolution family, which
// opens new periods and then answers unknown endpoint itself. Without Store access that step is
// skipped, and the path is reported as unknown, not as missing from the build.
ApiReply route_api_request(AppAccess& app, std::string_view path, std::string_view query,
                           const Json& body) {
  for (const Route& r : kRoutes)
    if (r.path == path) return r.handler(app, path, query, body);
  // The family's other paths still open the periods begun since, as its own paths do.
  if (path.starts_with("/api/resolution") && app.with_store)
    return resolution_family_reply(app, path, body);
  return ApiReply::of_error(Error("unknown endpoint " + std::string(path)));
}

std::optional<std::string> pick_photo_folder(const std::function<void(std::string_view)>& log,
                                             std::chrono::milliseconds limit) {
  const std::string args[] = {"--file-selection", "--directory",
                              "--title=Choose the folder with your wallpaper photos"};
  auto out = run_for_output("zenity", args, limit);
  // A picker that could not start or ran out of time gives the same empty result as a cancelled
  // dialog; the log line is what tells them apart.
  if (!out) {
    if (log) log(fmt::format("folder picker: {:#}", out.error()));
    return std::nullopt;
  }
  // zenity ends the path with a line break, which must not become part of the folder's name.
  const std::string text(trim_white_space(to_utf8_lossy(*out)));
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace vt
