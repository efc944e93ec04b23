#pragma once

#include <QString>

#include <cstdint>
#include <span>

namespace skyloom::bench {

// What each library does with the same file when asked for the whole picture at full size: the work the
// loader avoids. Each returns a checksum of a few pixels, or -1 when decoding fails.

// libheif's decode of the primary picture to interleaved 8-bit RGB, transforms applied.
[[nodiscard]] std::int64_t DecodeHeifFullSize(const QString& path);

// The same for the HEIF file in `data`, its rows then shrunk to the area by the area resampler: the way the
// loader once read every HEIF picture, a grid decoded whole by libheif.
[[nodiscard]] std::int64_t DecodeHeifWholeToArea(std::span<const unsigned char> data);

// The HEVC picture of the single-picture HEIC in `data` decoded into its planes by the program's HEVC
// decoder with `threads` worker threads (0: on the calling thread), without libheif.
[[nodiscard]] std::int64_t DecodeHevcPlanesOf(std::span<const unsigned char> data, int threads);

// libjxl's decode of the first frame to 8-bit RGB, on `threads` threads (0: the calling thread only).
[[nodiscard]] std::int64_t DecodeJxlFullSize(const QString& path, int threads);

// LibRaw's development of the sensor data to 8-bit RGB, at full size or at half size.
enum class RawSize { kFull, kHalf };
[[nodiscard]] std::int64_t DevelopRaw(const QString& path, RawSize size);

// libwebp's decode to 8-bit RGB at full size, and shrunk to the area's 640 x 480 by its own scaler as it
// decodes (as `dwebp -scale 640 480` does), on one thread or, for a lossy picture, two.
enum class WebpSize { kFull, kArea };
[[nodiscard]] std::int64_t DecodeWebpWithLibwebp(const QString& path, WebpSize size, bool threads);

}  // namespace skyloom::bench
