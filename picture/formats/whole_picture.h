#pragma once

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include "picture/decode_contract.h"
#include "picture/load_error.h"
#include "picture/pipeline/raster.h"

namespace skyloom::picture {

// What the program's own readers share: each decodes the whole picture into a Raster, opaque or of straight
// alpha (StraightPixel), and fits that to the area.

// What a whole picture's pixels hold.
enum class WholePixels {
  kOpaque,    // 0xFFRRGGBB
  kStraight,  // StraightPixel: colours not put over black yet
};

// A too-large error when a picture of `size` decoded into 32-bit pixels and fitted to the area, besides
// what its data takes in memory, would need more than kDecodeMemoryLimit (see CheckDecodeCost). `size` may be any
// size a header can state, however large.
[[nodiscard]] std::optional<LoadError> CheckWholePictureMemory(const DecodeRequest& request, PixelSize size);

// A picture of `size` whose pixels are not written yet, or the error for memory that is not there.
[[nodiscard]] std::variant<Raster, LoadError> NewWholePicture(PixelSize size);

// `picture`, holding `pixels`, through the pipeline to the area as `request` asks, each pixel put over black
// first; its own size is the picture's, upright.
[[nodiscard]] DecodeOutcome FitWholePicture(const Raster& picture, WholePixels pixels, const DecodeRequest& request);

// "The file is truncated: the <format> data ends before the picture does".
[[nodiscard]] LoadError TruncatedData(const char* format_name);

// "The <format> data is damaged (<detail>)".
[[nodiscard]] LoadError DamagedData(const char* format_name, const QString& detail);

// Little-endian fields; the caller has checked that the bytes are there.
[[nodiscard]] inline std::uint32_t Le16At(std::span<const unsigned char> data, std::size_t offset) {
  return std::uint32_t{data[offset]} | (std::uint32_t{data[offset + 1]} << 8);
}
[[nodiscard]] inline std::uint32_t Le32At(std::span<const unsigned char> data, std::size_t offset) {
  return Le16At(data, offset) | (Le16At(data, offset + 2) << 16);
}

}  // namespace skyloom::picture
