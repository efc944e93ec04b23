#pragma once

#include "picture/libraries/jpeg_functions.h"
#include "picture/load_error.h"

namespace skyloom::picture {

// libjpeg, opened on the first call from any thread and kept, so that a job of other pictures never maps
// it; null when it is not installed or lacks a function of the table, and then `MissingJpegLibrary` says
// which.
[[nodiscard]] const JpegFunctions* LoadJpegLibrary();
[[nodiscard]] LoadError MissingJpegLibrary();

}  // namespace skyloom::picture
