// "--render": one test picture from the sample scene, changed by the options of the command line,
// written to a PNG file.
#pragma once

#include <string>

#include "base/clock.h"
#include "base/error.h"
#include "main/command_args.h"
#include "model/enum_types.h"

namespace vt {

// "A" to "D".
char template_letter(Template tpl);

// "unknown --look {} (ink, stack, ...)".
std::string unknown_look_error(std::string_view value);

// Renders and saves the picture; returns the summary line "rendered {}x{} {} in {} ms -> {}"
// (without its line break). The clock gives the local date when "--today" does not.
Result<std::string> render_command(Args args, const Clock& clock = system_clock());

}  // namespace vt
