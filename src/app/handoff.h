// Handing a command line to the running instance, and what the running instance makes of one:
// a worker command, the settings page, or its own end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/window.h"

namespace vt {

// The first argument after the program path that is exactly one of "--next", "--prev",
// "--apply", "--restore", "--quit", "--settings", "--hidden", without its dashes.
std::optional<std::string_view> find_command_word(std::span<const std::string> args);

// The action of a command word in the running instance; nothing for an unknown word or before
// the shared state exists.
void dispatch_command_word(std::string_view word);

// The hand-off socket of this data folder, in the local folder.
std::filesystem::path handoff_socket_path();

// The arguments after the program path joined with one blank, and a NUL byte.
std::string handoff_text(std::span<const std::string> args);

// One try: true when a running instance took the command line.
bool hand_off_to_running_instance(std::span<const std::string> args);

// The receiving side of WM_COPYDATA: the reply value when the tag is this program's, else 0.
std::intptr_t receive_handoff(const CopyData* data);

}  // namespace vt
