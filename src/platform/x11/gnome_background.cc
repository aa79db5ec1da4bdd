/*
 * Shows a picture on GNOME by writing it as a PNG and pointing the background settings at it, and
 * later undoes that. Setting first keeps the user's values in a JSON file, then writes the
 * picture, changes the settings and only then deletes older pictures. Restoring reads that file,
 * sets its values, and then deletes it and the pictures. Both go through BackgroundSettings, whose
 * check must succeed before get or set is called.
 */
#include "platform/x11/gnome_background.h"

#include <fmt/format.h>
#include <gio/gio.h>

#include <chrono>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <system_error>

#include "base/atomic_file.h"
#include "render/image/png_encode.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using KeyValues = std::map<std::string, std::string>;

constexpr std::string_view kPrefix = "gnome-background-";
constexpr const char* kKeys[] = {"picture-uri", "picture-uri-dark", "picture-options"};

// Deletes the pictures except `kept`, ignoring errors. The .png test spares the JSON file of
// original values, whose name has the same prefix; paths compare by spelling, so `kept` must be
// built from the same folder.
void remove_pictures(const fs::path& folder, const fs::path& kept) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (it->path() == kept || !name.starts_with(kPrefix) || !name.ends_with(".png")) continue;
    std::error_code remove_ec;
    if (!it->is_directory(remove_ec)) fs::remove(it->path(), remove_ec);
  }
}

// The background schema's settings. Touching a schema that is not installed, or a key it
// lacks, would abort the process, so both are looked up first.
class BackgroundSettings {
 public:
  BackgroundSettings() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    schema_ =
        source ? g_settings_schema_source_lookup(source, kGnomeBackgroundSchema, TRUE) : nullptr;
    if (schema_ != nullptr) settings_ = g_settings_new_full(schema_, nullptr, nullptr);
  }
  BackgroundSettings(const BackgroundSettings&) = delete;
  BackgroundSettings& operator=(const BackgroundSettings&) = delete;
  ~BackgroundSettings() {
    if (settings_ != nullptr) {
      // GSettings hands writes to its backend asynchronously; this waits for them, so a process
      // that ends soon afterwards does not lose them.
      g_settings_sync();
      g_object_unref(settings_);
    }
    if (schema_ != nullptr) g_settings_schema_unref(schema_);
  }

  // Without the schema settings_ stays null, so get and set rely on this passing. picture-uri-dark
  // is not required, since both skip a key the schema lacks.
  Status check() const {
    if (schema_ == nullptr) {
      return fail(fmt::format("gsettings: the schema {} is not installed", kGnomeBackgroundSchema));
    }
    for (const char* key : {"picture-uri", "picture-options"}) {
      if (!g_settings_schema_has_key(schema_, key)) {
        return fail(fmt::format("gsettings: {} has no key {}", kGnomeBackgroundSchema, key));
      }
    }
    return {};
  }

  // The keys the schema has (picture-uri-dark only from GNOME 42 on).
  KeyValues get() const {
    KeyValues values;
    for (const char* key : kKeys) {
      if (!g_settings_schema_has_key(schema_, key)) continue;
      gchar* value = g_settings_get_string(settings_, key);
      values[key] = value != nullptr ? value : "";
      g_free(value);
    }
    return values;
  }

  Status set(const KeyValues& values) {
    for (const auto& [key, value] : values) {
      if (!g_settings_schema_has_key(schema_, key.c_str())) continue;
      if (!g_settings_set_string(settings_, key.c_str(), value.c_str())) {
        return fail(fmt::format("gsettings: {} {} cannot be set to {}", kGnomeBackgroundSchema, key,
                                value));
      }
    }
    return {};
  }

 private:
  GSettingsSchema* schema_ = nullptr;
  GSettings* settings_ = nullptr;
};

// Needs an absolute path; gives an empty string when GLib cannot make a URI.
std::string file_uri(const fs::path& file) {
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  if (uri == nullptr) return {};
  std::string text = uri;
  g_free(uri);
  return text;
}

std::optional<KeyValues> read_original(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions off, bad text parses to a discarded value, which is no object and so counts as
  // nothing kept.
  const Json json = Json::parse(text.str(), nullptr, false);
  if (!json.is_object()) return std::nullopt;
  KeyValues values;
  for (const char* key : kKeys) {
    // A member that is missing or not a string is left out, so the restore does not touch that
    // key.
    if (json.contains(key) && json[key].is_string()) values[key] = json[key].get<std::string>();
  }
  return values;
}

}  // namespace

Status set_gnome_background(const fs::path& folder, const RgbaImage& picture) {
  BackgroundSettings settings;
  if (auto s = settings.check(); !s) return s;
  std::error_code ec;
  fs::create_directories(folder, ec);
  const fs::path dir = fs::absolute(folder, ec);
  const fs::path original = dir / kGnomeOriginalFile;

  // The user's own values, unless they are kept already or are the program's own picture.
  const KeyValues current = settings.get();
  const std::string ours = file_uri(dir / std::string(kPrefix));
  if (!fs::exists(original, ec) && !current.at("picture-uri").starts_with(ours)) {
    if (auto s = write_file_atomically(original, Json(current).dump(2) + "\n"); !s) {
      return fail(s.error().context("gnome background"));
    }
  }

  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  const fs::path file = dir / fmt::format("{}{}.png", kPrefix, ms);
  auto bytes = encode_png(view_of(picture));
  if (!bytes) return fail(bytes.error().context("gnome background"));
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (auto s = write_file_atomically(file, text); !s) {
    return fail(s.error().context("gnome background"));
  }
  const std::string uri = file_uri(file);
  if (uri.empty()) return fail(fmt::format("gnome background: {} has no address", file.string()));
  if (auto s = settings.set(
          {{"picture-uri", uri}, {"picture-uri-dark", uri}, {"picture-options", "spanned"}});
      !s) {
    return s;
  }
  remove_pictures(dir, file);
  return {};
}

Result<bool> restore_gnome_background(const fs::path& folder) {
  std::error_code ec;
  const fs::path dir = fs::absolute(folder, ec);
  const fs::path original = dir / kGnomeOriginalFile;
  // Read before GSettings is opened, so with nothing kept the answer is false even where the
  // schema is not installed.
  const auto values = read_original(original);
  if (!values) return false;
  BackgroundSettings settings;
  if (auto s = settings.check(); !s) return std::unexpected(s.error());
  if (auto s = settings.set(*values); !s) return std::unexpected(s.error());
  // Reached only after set succeeded, so a failed restore can be tried again; once the file is
  // gone, the next set_gnome_background can keep fresh values.
  fs::remove(original, ec);
  // The empty path equals no entry, so no picture is spared.
  remove_pictures(dir, {});
  return true;
}

}  // namespace vt
