// A system bus of a test's own (dbus-daemon with a configuration of the test's, in a short
// temporary folder: a socket's path has little room) and a stand-in for systemd-logind on it that
// answers the session look-ups and sends the signals a test asks for. Both end with their objects,
// also when the test fails.
#pragma once

#include <gio/gio.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "test_server_process.h"

namespace vt::testing {

inline bool dbus_daemon_installed() { return ::access("/usr/bin/dbus-daemon", X_OK) == 0; }

class TestSystemBus {
 public:
  TestSystemBus() {
    char folder[] = "/tmp/vt-bus-XXXXXX";
    if (::mkdtemp(folder) == nullptr) return;
    dir_ = folder;
    const std::filesystem::path config = dir_ / "bus.conf";
    // Anyone may own any name and send anything: the bus stands in for the system's.
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC "
                             "\"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\" "
                             "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig>\n"
                             "  <listen>unix:dir="
                          << dir_.string()
                          << "</listen>\n"
                             "  <auth>EXTERNAL</auth>\n"
                             "  <policy context=\"default\">\n"
                             "    <allow send_destination=\"*\"/>\n"
                             "    <allow receive_sender=\"*\"/>\n"
                             "    <allow own=\"*\"/>\n"
                             "  </policy>\n"
                             "</busconfig>\n";
    const ServerStart started =
        start_server_process({"/usr/bin/dbus-daemon", "--nofork", "--nopidfile",
                              "--config-file=" + config.string(), "--print-address=3"},
                             std::chrono::seconds(20));
    pid_ = started.pid;
    address_ = started.line;
  }
  TestSystemBus(const TestSystemBus&) = delete;
  TestSystemBus& operator=(const TestSystemBus&) = delete;

  ~TestSystemBus() {
    end_server_process(pid_);
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }

  // Empty when the bus did not start.
  const std::string& address() const { return address_; }

 private:
  std::filesystem::path dir_;
  pid_t pid_ = 0;
  std::string address_;
};

// Owns org.freedesktop.login1 on the bus. GetSessionByPID answers every process with
// kPidSession (and remembers who asked); GetSession answers id X with the path kSessions + X.
class FakeLogind {
 public:
  static constexpr const char* kSessions = "/org/freedesktop/login1/session/";
  static constexpr const char* kPidSession = "/org/freedesktop/login1/session/_31";

  explicit FakeLogind(const std::string& address) {
    std::promise<bool> ready;
    auto ready_future = ready.get_future();
    thread_ = std::thread([this, address, &ready] { run(address, ready); });
    ok_ = ready_future.wait_for(std::chrono::seconds(20)) == std::future_status::ready &&
          ready_future.get();
  }
  FakeLogind(const FakeLogind&) = delete;
  FakeLogind& operator=(const FakeLogind&) = delete;

  ~FakeLogind() {
    stop_ = true;
    g_main_context_wakeup(context_);
    if (thread_.joinable()) thread_.join();
    g_main_context_unref(context_);
  }

  // True once the name is owned and the manager answers.
  bool ok() const { return ok_; }

  void prepare_for_sleep(bool going_to_sleep) {
    emit("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
         g_variant_new("(b)", going_to_sleep ? TRUE : FALSE));
  }
  void unlock(const std::string& session_path) {
    emit(session_path, "org.freedesktop.login1.Session", "Unlock", nullptr);
  }

  // The process ids GetSessionByPID was asked for.
  std::vector<std::uint32_t> asked_pids() {
    std::lock_guard lock(mutex_);
    return asked_pids_;
  }

 private:
  static constexpr const char* kIntrospection =
      "<node><interface name='org.freedesktop.login1.Manager'>"
      "<method name='GetSession'><arg type='s' direction='in'/>"
      "<arg type='o' direction='out'/></method>"
      "<method name='GetSessionByPID'><arg type='u' direction='in'/>"
      "<arg type='o' direction='out'/></method>"
      "<signal name='PrepareForSleep'><arg type='b'/></signal>"
      "</interface></node>";

  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                      const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                      gpointer data) {
    auto* self = static_cast<FakeLogind*>(data);
    if (g_strcmp0(method, "GetSessionByPID") == 0) {
      guint32 pid = 0;
      g_variant_get(parameters, "(u)", &pid);
      {
        std::lock_guard lock(self->mutex_);
        self->asked_pids_.push_back(pid);
      }
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", kPidSession));
    } else {
      const gchar* id = nullptr;
      g_variant_get(parameters, "(&s)", &id);
      const std::string path = std::string(kSessions) + id;
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
    }
  }

  void run(const std::string& address, std::promise<bool>& ready) {
    g_main_context_push_thread_default(context_);
    bus_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    guint object = 0;
    bool owned = false;
    if (bus_ != nullptr && node != nullptr) {
      static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
      object = g_dbus_connection_register_object(
          bus_, "/org/freedesktop/login1", node->interfaces[0], &vtable, this, nullptr, nullptr);
      GVariant* reply = g_dbus_connection_call_sync(
          bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "RequestName", g_variant_new("(su)", "org.freedesktop.login1", 4u /* do not queue */),
          G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
      if (reply != nullptr) {
        guint32 result = 0;
        g_variant_get(reply, "(u)", &result);
        owned = result == 1;  // the primary owner
        g_variant_unref(reply);
      }
    }
    ready.set_value(owned);
    // A wake-up before the first wait still ends that wait at once.
    while (owned && !stop_) g_main_context_iteration(context_, TRUE);
    if (object != 0) g_dbus_connection_unregister_object(bus_, object);
    if (node != nullptr) g_dbus_node_info_unref(node);
    if (bus_ != nullptr) {
      g_dbus_connection_close_sync(bus_, nullptr, nullptr);
      g_object_unref(bus_);
    }
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_pop_thread_default(context_);
  }

  void emit(const std::string& path, const char* interface, const char* name, GVariant* args) {
    g_dbus_connection_emit_signal(bus_, nullptr, path.c_str(), interface, name, args, nullptr);
    g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
  }

  std::thread thread_;
  std::atomic<bool> stop_ = false;
  GMainContext* context_ = g_main_context_new();
  GDBusConnection* bus_ = nullptr;
  bool ok_ = false;
  std::mutex mutex_;
  std::vector<std::uint32_t> asked_pids_;
};

}  // namespace vt::testing
