#pragma once

#include "cli/options.h"

namespace skyloom::cli {

// `skyloom-cli render`: reads and checks the file, draws it and writes the picture atomically.
[[nodiscard]] ExitStatus RunRender(const RenderOptions& options);

}  // namespace skyloom::cli
