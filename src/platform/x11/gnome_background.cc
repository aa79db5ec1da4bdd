#include "platform/x11/gnome_background.h"

#include <fmt/format.h>
#include <gio/gio.h>

#include <chrono>
#include <system_error>

#include "base/atomic_file.h"
#include "render/image/png_encode.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = "gnome-background-";

void remove_other_pictures(const fs::path& folder, const fs::path& kept) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (it->path() == kept || !name.starts_with(kPrefix) || !name.ends_with(".png")) continue;
    std::error_code remove_ec;
    if (!it->is_directory(remove_ec)) fs::remove(it->path(), remove_ec);
  }
}

// Setting a key the schema lacks, or a schema that is not installed, would abort the process.
Status set_keys(const std::string& uri) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  GSettingsSchema* schema =
      source ? g_settings_schema_source_lookup(source, kGnomeBackgroundSchema, TRUE) : nullptr;
  if (schema == nullptr) {
    return fail(fmt::format("gsettings: the schema {} is not installed", kGnomeBackgroundSchema));
  }
  GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
  std::string missing;
  bool ok = true;
  const auto set = [&](const char* key, const char* value) {
    if (!g_settings_schema_has_key(schema, key)) return false;
    if (!g_settings_set_string(settings, key, value)) ok = false;
    return true;
  };
  if (!set("picture-uri", uri.c_str())) missing = "picture-uri";
  set("picture-uri-dark", uri.c_str());  // only GNOME 42 and later have it
  if (!set("picture-options", "spanned") && missing.empty()) missing = "picture-options";
  g_settings_sync();
  g_object_unref(settings);
  g_settings_schema_unref(schema);
  if (!missing.empty())
    return fail(fmt::format("gsettings: {} has no key {}", kGnomeBackgroundSchema, missing));
  if (!ok) return fail(fmt::format("gsettings: {} cannot be written", kGnomeBackgroundSchema));
  return {};
}

}  // namespace

Status set_gnome_background(const fs::path& folder, const RgbaImage& picture) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  const fs::path file = fs::absolute(folder / fmt::format("{}{}.png", kPrefix, ms));
  std::error_code ec;
  fs::create_directories(folder, ec);
  auto bytes = encode_png(view_of(picture));
  if (!bytes) return fail(bytes.error().context("gnome background"));
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (auto s = write_file_atomically(file, text); !s) {
    return fail(s.error().context("gnome background"));
  }
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, &error);
  if (uri == nullptr) {
    const std::string why = error ? error->message : "no address";
    if (error) g_error_free(error);
    return fail(fmt::format("gnome background: {}", why));
  }
  const std::string address = uri;
  g_free(uri);
  if (auto s = set_keys(address); !s) return s;
  remove_other_pictures(folder, file);
  return {};
}

}  // namespace vt
