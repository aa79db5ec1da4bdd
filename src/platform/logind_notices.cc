/*
 * Runs a GLib main loop on a private thread and turns two D-Bus signals into messages for the
 * window. run() connects, subscribes, asks logind for the session, reports once through the log
 * and then blocks in the loop; the destructor queues a quit source and joins the thread. Both
 * signal handlers run on that thread and hold a bare pointer to the window, so the window must
 * outlive this object.
 */
#include "platform/logind_notices.h"

#include <fmt/format.h>
#include <gio/gio.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/window.h"

namespace vt {
namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kSession = "org.freedesktop.login1.Session";
constexpr int kCallTimeoutMs = 5000;

// Takes over the error and frees it, so the caller must not touch the pointer again; null gives
// "unknown".
std::string error_text(GError* error) {
  std::string text = error != nullptr && error->message != nullptr ? error->message : "unknown";
  if (error != nullptr) g_error_free(error);
  return text;
}

void on_prepare_for_sleep(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant* parameters, gpointer data) {
  // g_variant_get needs the exact type, so a signal of another shape is dropped first.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
  gboolean going_to_sleep = TRUE;
  g_variant_get(parameters, "(b)", &going_to_sleep);
  // logind sends true before the sleep and false after it; only the second is a resume.
  if (going_to_sleep) return;
  static_cast<MessageWindow*>(data)->notify(
      make_message(WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC));
}

void on_unlock(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
               gpointer data) {
  static_cast<MessageWindow*>(data)->notify(make_message(WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK));
}

}  // namespace

// The thread's main loop, which the destructor ends from another thread.
struct LogindNotices::Loop {
  GMainContext* context = g_main_context_new();
  GMainLoop* main_loop = g_main_loop_new(context, FALSE);

  ~Loop() {
    g_main_loop_unref(main_loop);
    g_main_context_unref(context);
  }
};

// thread_ is the last member, so the loop, the log and the promise exist before run() can use
// them.
LogindNotices::LogindNotices(MessageWindow& window, Log log)
    : window_(window),
      log_(std::move(log)),
      loop_(std::make_shared<Loop>()),
      started_future_(started_.get_future().share()),
      thread_([this] { run(); }) {}

LogindNotices::~LogindNotices() {
  // Queued on the loop's context, so it also ends a loop that has not started running yet.
  GSource* quit = g_idle_source_new();
  g_source_set_callback(
      quit,
      [](gpointer loop) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      loop_->main_loop, nullptr);
  g_source_attach(quit, loop_->context);
  g_source_unref(quit);
  // run() uses the other members until it returns, so they may not be destroyed earlier.
  thread_.join();
}

bool LogindNotices::wait_started(std::chrono::milliseconds limit) {
  return started_future_.wait_for(limit) == std::future_status::ready;
}

void LogindNotices::run() {
  // Signal handlers are delivered to the context that is thread-default when they subscribe, so
  // this comes before the subscriptions.
  g_main_context_push_thread_default(loop_->context);
  // Each path through run() calls this exactly once: a second set_value would throw, and none
  // would leave wait_started() to time out. The line is logged first, so a ready future means it
  // is written.
  const auto say = [this](const std::string& line) {
    log_(line);
    started_.set_value();
  };
  // A connection of its own: the shared one would keep the address of its first use.
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
  GDBusConnection* bus = nullptr;
  if (address != nullptr) {
    bus = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
  }
  if (bus == nullptr) {
    say(fmt::format("logind: no system bus ({}); resume and unlock are not watched",
                    error_text(error)));
    g_main_context_pop_thread_default(loop_->context);
    return;
  }

  // Subscribed before the session is asked for: the bus then has the rule before logind
  // hears from this process.
  const guint sleep_id = g_dbus_connection_signal_subscribe(
      bus, kLogind, kManager, "PrepareForSleep", kManagerPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      on_prepare_for_sleep, &window_, nullptr);

  // An unset or empty variable leads to asking by process id; an id that logind rejects does not.
  const char* session_id = std::getenv("XDG_SESSION_ID");
  const bool by_id = session_id != nullptr && *session_id != '\0';
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kLogind, kManagerPath, kManager, by_id ? "GetSession" : "GetSessionByPID",
      by_id ? g_variant_new("(s)", session_id)
            : g_variant_new("(u)", static_cast<guint32>(::getpid())),
      G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  guint unlock_id = 0;
  bool watching = true;
  if (reply != nullptr) {
    const gchar* path = nullptr;
    // path points into reply, so reply is released only after the log line has used it.
    g_variant_get(reply, "(&o)", &path);
    unlock_id =
        g_dbus_connection_signal_subscribe(bus, kLogind, kSession, "Unlock", path, nullptr,
                                           G_DBUS_SIGNAL_FLAGS_NONE, on_unlock, &window_, nullptr);
    // The rule goes to the bus without waiting for it; one call answered after it means the bus
    // has it, so an unlock right after "watched" is not lost.
    if (GVariant* id = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
            nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
            nullptr)) {
      g_variant_unref(id);
    }
    say(fmt::format("logind: resume and unlock of session {} are watched", path));
    g_variant_unref(reply);
  } else if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
             g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
    say(fmt::format("logind: not on the system bus ({}); resume and unlock are not watched",
                    error_text(error)));
    // Skips the loop, so the thread cleans up and ends at once.
    watching = false;
  } else {
    // unlock_id stays 0 here while the sleep subscription remains, so the loop still runs.
    say(fmt::format("logind: no session of this process ({}); only resume is watched",
                    error_text(error)));
  }

  if (watching) g_main_loop_run(loop_->main_loop);
  if (unlock_id != 0) g_dbus_connection_signal_unsubscribe(bus, unlock_id);
  g_dbus_connection_signal_unsubscribe(bus, sleep_id);
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  // Callbacks already queued are dropped with the context's sources.
  while (g_main_context_iteration(loop_->context, FALSE)) {
  }
  g_main_context_pop_thread_default(loop_->context);
}

}  // namespace vt
