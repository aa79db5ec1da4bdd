/*
 * Carries command-line words from a second launch to the instance that already runs. The sender
 * joins its arguments into one text and sends it over a local socket; the receiver splits that
 * text again, looks for a known word and acts on it. Both ends use the same word search, which
 * expects the program path in front. Actions go through the shared state: wallpaper words become
 * worker commands, while quit ends the window's message loop.
 */
#include "app/handoff.h"

#include <array>
#include <chrono>
#include <vector>

#include "app/app_state.h"
#include "app/settings_page.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "model/folders.h"
#include "platform/handoff_channel.h"

namespace vt {
namespace {

constexpr std::array<std::string_view, 7> kTrayWords = {
    "--next", "--prev", "--apply", "--restore", "--quit", "--settings", "--hidden"};

constexpr std::chrono::milliseconds kHandoffSendTimeout{3000};

// The text split at runs of white space, behind an empty program path.
std::vector<std::string> command_line_of(std::string_view text) {
  // The word search starts at index 1, so the empty element keeps the first real word from being
  // skipped: "--next" becomes {"", "--next"}.
  std::vector<std::string> args{std::string()};
  std::string current;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    // This moves i past the whole character, so start to i covers all bytes of a multi-byte one.
    const char32_t cp = next_code_point(text, i);
    if (is_white_space(cp)) {
      if (!current.empty()) args.push_back(std::move(current));
      // A moved-from string has no specified value, so it is emptied before it is used again.
      current.clear();
    } else {
      current.append(text.substr(start, i - start));
    }
  }
  if (!current.empty()) args.push_back(std::move(current));
  return args;
}

}  // namespace

std::optional<std::string_view> find_command_word(std::span<const std::string> args) {
  if (args.size() < 2) return std::nullopt;
  for (std::size_t i = 1; i < args.size(); ++i) {
    for (std::string_view word : kTrayWords) {
      // The result points into the constant table, not into args, so it stays valid after the
      // arguments are gone.
      if (args[i] == word) return word.substr(2);
    }
  }
  return std::nullopt;
}

void dispatch_command_word(std::string_view word) {
  auto state = app_state();
  if (!state) return;
  if (word == "next") {
    send_worker_command(*state, WorkerCommand::Next);
  } else if (word == "prev") {
    send_worker_command(*state, WorkerCommand::Prev);
  } else if (word == "apply") {
    send_worker_command(*state, WorkerCommand::Apply);
  } else if (word == "restore") {
    send_worker_command(*state, WorkerCommand::Restore);
  } else if (word == "quit") {
    // The pointer is null until make_window has stored the window.
    if (MessageWindow* window = state->tray_window.load()) window->post_quit_message(0);
  } else if (word == "settings") {
    open_settings_page("");
  }
}

std::filesystem::path handoff_socket_path() {
  return local_dir() / instance_object_name("VistaneTray");
}

std::string handoff_text(std::span<const std::string> args) {
  std::string text;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (i > 1) text += ' ';
    text += args[i];
  }
  text += '\0';
  return text;
}

bool hand_off_to_running_instance(std::span<const std::string> args) {
  const std::string text = handoff_text(args);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto reply = send_handoff(handoff_socket_path(), kHandoffTag,
                                  std::span<const std::uint8_t>(bytes, text.size()),
                                  kHandoffSendTimeout);
  return reply == kHandoffReply;
}

std::intptr_t receive_handoff(const CopyData* data) {
  if (data == nullptr || data->tag != kHandoffTag || !data->bytes) return 0;
  // The sender's closing NUL must go, or the last word could fail the exact comparison with the
  // table.
  std::string text = to_utf8_lossy(
      std::string_view(reinterpret_cast<const char*>(data->bytes->data()), data->bytes->size()));
  while (!text.empty() && text.back() == '\0') text.pop_back();
  const auto args = command_line_of(text);
  const auto word = find_command_word(args);
  if (!word) {
    dispatch_command_word("settings");  // a bare second launch opens the settings page
  } else if (*word != "hidden") {
    dispatch_command_word(*word);
  }
  // The reply confirms receipt, not success: "--hidden" does nothing but still gets it, which ends
  // the sender's tries.
  return kHandoffReply;
}

}  // namespace vt
