#pragma once

#include <QString>

#include <optional>

#include "cli/convert_plan.h"
#include "cli/options.h"

namespace skyloom::cli {

// Why `convert` must not run as planned because an output would destroy an input, or nothing: an
// output that is one of the pictures (the same path, or the same file by device and inode, as
// through a link), a trace file that is a picture, the output, or the other trace. Checked before
// any work; the sentence is a usage error.
[[nodiscard]] std::optional<QString> OutputOverAnInput(const ConvertPlan& plan, const ConvertOptions& options);

// Why a binary output must not go to standard output, or nothing: standard output is a terminal,
// where the bytes would garble the screen.
[[nodiscard]] std::optional<QString> BinaryOutputToATerminal();

}  // namespace skyloom::cli
