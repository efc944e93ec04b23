#pragma once

#include <QSize>
#include <QtGlobal>

#include <optional>

#include "picture/picture_loader.h"

namespace skyloom::picture {

// Memory for the copy that turns the stretched picture upright.
inline constexpr qint64 kUprightBytes = qint64{kAreaWidth} * kAreaHeight * 4;

// A too-large error when decoding a picture of `size` pixels needs more than kDecodeMemoryLimit bytes.
[[nodiscard]] std::optional<LoadError> CheckDecodeMemory(QSize size, qint64 bytes_needed);

// The error for an allocation that failed although the estimate was within the limit.
[[nodiscard]] LoadError OutOfMemory();

}  // namespace skyloom::picture
