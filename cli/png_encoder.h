#pragma once

#include <QByteArray>

#include <optional>

#include "cli/background_drawing.h"

namespace skyloom::cli {

// `pixels` as a PNG file: 8-bit RGB, not interlaced, each row filtered by its difference to the row above
// and deflated by ISA-L at its fastest level, for a picture that is written once and seldom kept long
// (a thumbnail). Any decoder gives back the pixels exactly. Nothing when there is no memory for it.
[[nodiscard]] std::optional<QByteArray> EncodePng(PixelRows pixels);

}  // namespace skyloom::cli
