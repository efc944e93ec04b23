#pragma once

#include <QByteArray>
#include <QRgb>

#include <cstdint>
#include <optional>
#include <vector>

namespace skyloom::testing {

// A PNG picture spelled out sample by sample, in any of libpng's pixel layouts.
struct PngPicture {
  int width = 0;
  int height = 0;
  int bit_depth = 8;
  int color_type = 0;  // PNG_COLOR_TYPE_...
  bool interlaced = false;
  // Row after row, one value per channel (a palette index for palette pictures), 0 to 2^bit_depth - 1.
  std::vector<std::uint16_t> samples;
  std::vector<QRgb> palette;  // palette pictures; an alpha below 255 goes into a tRNS chunk
  // The transparent colour of a grey (first value) or RGB picture, written as a tRNS chunk.
  std::optional<std::vector<std::uint16_t>> colour_key;
  int filters = 0;  // the PNG_FILTER_ flags libpng may choose from for each row; 0 leaves its own choice
};

// `picture` encoded by libpng.
[[nodiscard]] QByteArray WritePng(const PngPicture& picture);

// `png` with a chunk of `type` and `contents` inserted before the first chunk of type `before`.
[[nodiscard]] QByteArray WithChunk(const QByteArray& png, const char* type, const QByteArray& contents,
                                   const char* before);

}  // namespace skyloom::testing
