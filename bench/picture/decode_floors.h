#pragma once

#include <QString>

#include <cstdint>

namespace skyloom::bench {

// What a bare decoder does with the same file, the least any loader can do.

// Maps the JPEG at `path` and decodes it with TurboJPEG at `numerator`/`denominator` scale into a buffer.
// Returns a checksum of the pixels, or -1 when decoding fails.
[[nodiscard]] std::int64_t DecodeJpegAtScale(const QString& path, int numerator, int denominator);

// Maps the PNG at `path` and decodes it with libpng, row after row into one row buffer (`whole_image`
// false) or into a buffer of the whole image. Returns a checksum of the last row, or -1 on failure.
[[nodiscard]] std::int64_t DecodePng(const QString& path, bool whole_image);

}  // namespace skyloom::bench
