#pragma once

#include "picture/picture_loader.h"
#include "picture/svg_renderer_module.h"

namespace skyloom::picture {

using DrawSvgFunction = decltype(&SkyloomDrawSvg);

// The SVG renderer module of this installation, opened on the first call from any thread and kept; null when
// it is missing or is not the module of this program, and then `MissingSvgRenderer` says why. An installed
// program finds it in the library folder beside its own (lib/skyloom under the same prefix, wherever that
// prefix was moved to); a program in the build tree uses the module built beside it.
[[nodiscard]] DrawSvgFunction LoadSvgRenderer();
[[nodiscard]] LoadError MissingSvgRenderer();

}  // namespace skyloom::picture
