#pragma once

#include <QtGlobal>

#include <optional>

#include "picture/load_error.h"
#include "picture/pixel_size.h"
#include "picture/area_size.h"

namespace skyloom::picture {

// Memory for the copy that turns the stretched picture upright.
inline constexpr qint64 kUprightBytes = qint64{kAreaWidth} * kAreaHeight * 4;

// The most a picture may take to decode: the process's memory budget (see MemoryBudget::Process).
[[nodiscard]] qint64 DecodeMemoryLimit();

// A too-large error when decoding a picture of `size` pixels needs more than DecodeMemoryLimit() bytes.
// Otherwise, inside a load, the bytes are held from the process's budget until the load ends, waiting
// while other loads hold it; so the estimate must count everything the decoding allocates, the bytes
// already held included, before the first of those allocations is made.
[[nodiscard]] std::optional<LoadError> CheckDecodeMemory(PixelSize size, qint64 bytes_needed);
// The same for a picture whose declared sizes need not fit in an int.
[[nodiscard]] std::optional<LoadError> CheckDecodeMemory(qint64 width, qint64 height, qint64 bytes_needed);

// The error for an allocation that failed although the estimate was within the limit.
[[nodiscard]] LoadError OutOfMemory();

}  // namespace skyloom::picture
