#pragma once

#include <QString>

#include "picture/load_error.h"

namespace skyloom::picture {

// The sentences a TIFF file is refused with.

[[nodiscard]] inline LoadError TiffTruncated() {
  return {LoadFailure::kTruncated, QStringLiteral("The file is truncated: the TIFF data ends before the picture does")};
}

[[nodiscard]] inline LoadError TiffDamaged(const QString& detail) {
  return {LoadFailure::kDamaged, QStringLiteral("The TIFF data is damaged (%1)").arg(detail)};
}

// A picture the decoder reads no further: its kind of samples, or libtiff's words for its layout.
[[nodiscard]] inline LoadError TiffCannotShow(const QString& why) {
  return {LoadFailure::kDamaged, QStringLiteral("The TIFF picture cannot be shown (%1)").arg(why)};
}

}  // namespace skyloom::picture
