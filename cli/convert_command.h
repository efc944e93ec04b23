#pragma once

#include "cli/options.h"

namespace skyloom::cli {

// `skyloom-cli convert`: plans the conversions, runs them on the workers, reports each failure
// and the summary on standard error and writes the traces of a single conversion.
[[nodiscard]] ExitStatus RunConvert(const ConvertOptions& options);

}  // namespace skyloom::cli
