/*
 * Walks the chunks of a PNG by their stated lengths, without inflating image data or checking a
 * CRC. Each length is checked against the bytes that remain before it is used, so cut or malformed
 * data ends the walk early and keeps what was gathered until then. DecodePng relies on the result
 * to refuse pictures before libpng starts.
 */
#include "picture/formats/png/png_layout.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "picture/pipeline/exif_orientation.h"

namespace skyloom::picture {
namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kChunkFrame = 12;  // length, type and, after the contents, the CRC
constexpr std::size_t kHeaderLength = 13;

std::uint32_t Be32(std::span<const unsigned char> data, std::size_t offset) {
  return (std::uint32_t{data[offset]} << 24) | (std::uint32_t{data[offset + 1]} << 16) |
         (std::uint32_t{data[offset + 2]} << 8) | data[offset + 3];
}

bool IsType(std::span<const unsigned char> data, std::size_t chunk, const char* type) {
  return std::memcmp(data.data() + chunk + 4, type, 4) == 0;
}

// The TIFF block of an eXIf chunk; some writers keep the "Exif\0\0" that starts a JPEG's EXIF segment.
int OrientationOf(std::span<const unsigned char> contents) {
  if (contents.size() >= 6 && std::memcmp(contents.data(), "Exif\0\0", 6) == 0) contents = contents.subspan(6);
  return ExifOrientation(contents);
}

}  // namespace

bool LooksLikePng(std::span<const unsigned char> data) {
  return data.size() >= sizeof kSignature && std::memcmp(data.data(), kSignature, sizeof kSignature) == 0;
}

PngLayout ReadPngLayout(std::span<const unsigned char> data) {
  PngLayout layout;
  std::size_t chunk = sizeof kSignature;
  // The signature test must come first: with fewer than 8 bytes the subtraction would wrap round.
  // Passing takes 8 + 12 + 13 = 33 bytes.
  if (!LooksLikePng(data) || data.size() - chunk < kChunkFrame + kHeaderLength || !IsType(data, chunk, "IHDR") ||
      Be32(data, chunk) != kHeaderLength) {
    return layout;
  }
  const std::size_t header = chunk + 8;
  layout.has_header = true;
  layout.width = Be32(data, header);
  layout.height = Be32(data, header + 4);
  layout.bit_depth = data[header + 8];
  layout.color_type = data[header + 9];
  layout.interlaced = data[header + 12] != 0;
  chunk += kChunkFrame + kHeaderLength;
  bool orientation_read = false;
  // The length check below keeps `chunk` from passing the end, so this subtraction cannot wrap.
  while (data.size() - chunk >= kChunkFrame) {
    const std::size_t length = Be32(data, chunk);
    if (length > data.size() - chunk - kChunkFrame) {
      // Only the 8 bytes of length and type are taken off, as the cut may fall anywhere after
      // them: with 20 bytes left and a stated length of 100, 12 are counted.
      if (IsType(data, chunk, "IDAT")) layout.image_data_bytes += std::min(length, data.size() - chunk - 8);
      break;
    }
    if (IsType(data, chunk, "IDAT")) layout.image_data_bytes += length;
    // A later eXIf chunk is ignored even when the first gave no usable orientation.
    if (IsType(data, chunk, "eXIf") && !orientation_read) {
      layout.orientation = OrientationOf(data.subspan(chunk + 8, length));
      orientation_read = true;
    }
    if (IsType(data, chunk, "IEND")) {
      layout.reaches_end = true;
      break;
    }
    chunk += kChunkFrame + length;
  }
  return layout;
}

}  // namespace skyloom::picture
