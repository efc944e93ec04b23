#pragma once

#include <turbojpeg.h>

#include "picture/picture_loader.h"

namespace skyloom::picture {

// The TurboJPEG functions that decode the JPEG previews inside camera raw files, one a row; a function
// added here is looked up with the others, with the type TurboJPEG's header gives it, and TurboJPEG counts
// as missing without it.
#define SKYLOOM_TURBOJPEG_FUNCTIONS(X) \
  X(tjInitDecompress)                  \
  X(tjDecompressHeader3)               \
  X(tjDecompress2)                     \
  X(tjGetErrorStr2)                    \
  X(tjDestroy)

struct TurboJpegLibrary {
#define SKYLOOM_DECLARE(name) decltype(&::name) name;
  SKYLOOM_TURBOJPEG_FUNCTIONS(SKYLOOM_DECLARE)
#undef SKYLOOM_DECLARE
};

// TurboJPEG, opened on the first call from any thread and kept: only a camera's preview needs it, so other
// jobs never map it. Null when it is not installed or lacks a function above, and then
// `MissingTurboJpegLibrary` says which.
[[nodiscard]] const TurboJpegLibrary* LoadTurboJpegLibrary();
[[nodiscard]] LoadError MissingTurboJpegLibrary();

}  // namespace skyloom::picture
