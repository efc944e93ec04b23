#pragma once

#include <QSize>
#include <QtGlobal>

#include <optional>

#include "app/picture/picture_loader.h"

namespace skyloom::picture {

// Memory for the 640 x 480 result and the stretching that makes it.
inline constexpr qint64 kAreaBytes = qint64{kAreaWidth} * kAreaHeight * 4 * 2;

// A too-large error when decoding a picture of `size` pixels needs more than kDecodeMemoryLimit bytes.
[[nodiscard]] std::optional<LoadError> CheckDecodeMemory(QSize size, qint64 bytes_needed);

// The error for an allocation that failed although the estimate was within the limit.
[[nodiscard]] LoadError OutOfMemory();

}  // namespace skyloom::picture
