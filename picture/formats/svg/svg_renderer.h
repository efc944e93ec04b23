#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <chrono>
#include <variant>

#include "picture/load_error.h"
#include "picture/pipeline/raster.h"

namespace skyloom::picture {

// librsvg draws in a program of the installation's own, skyloom-svg-draw, started for each drawing: librsvg,
// cairo and Pango are never mapped into the loading process; text is laid out with the system's fonts
// (fontconfig) the same way whichever program loads; and a drawing that takes longer than it may is stopped,
// whatever librsvg is doing, as is one that brings it down, without harm to the program that loads it. An
// installed program finds the drawing program in the library folder beside its own (lib/skyloom under the
// same prefix, wherever that prefix was moved to); a program in the build tree uses the one built there.
//
// What the drawing program may take. The processor time and the address space are the operating system's
// limits on the program, set before it is sent a byte of the drawing; the address space is left unlimited
// in a build with AddressSanitizer, whose shadow memory alone is terabytes of it.
struct DrawingLimits {
  std::chrono::milliseconds wall_time;
  std::chrono::seconds processor_time;
  qint64 address_space = 0;  // bytes; 0 for no limit
};

// Whether the drawing program's address space is limited in this build.
[[nodiscard]] bool LimitsAddressSpace();

// Draws `text`, already checked and made self-contained by the decoder, over the whole of `canvas` (not
// null), its view box stretched to it without keeping proportions, within `limits`. Every pixel of the
// canvas is then the drawing's, premultiplied, over transparency. The size the drawing states in pixels
// (empty where it states none), or why it was not drawn: librsvg's reason where it could not read or draw it.
[[nodiscard]] std::variant<PixelSize, LoadError> DrawSvg(const QByteArray& text, const DrawingLimits& limits,
                                                         Raster* canvas);

}  // namespace skyloom::picture
