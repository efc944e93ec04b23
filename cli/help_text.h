#pragma once

#include <QString>

#include <optional>

#include "cli/options.h"

namespace skyloom::cli {

// The --help text of `command`, or the overview of every command when there is none.
[[nodiscard]] QString HelpText(std::optional<Command> command);

// "skyloom-cli 1.0", the --version line.
[[nodiscard]] QString VersionText();

// The one-line pointer to --help that follows a usage error.
[[nodiscard]] QString HelpHint(std::optional<Command> command);

}  // namespace skyloom::cli
