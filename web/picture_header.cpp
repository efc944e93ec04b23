/*
 * Recognises a PNG, JPEG, GIF or BMP by its leading bytes and reads the stored size without
 * decoding pixels. PNG goes to ReadPngLayout, JPEG to a walk over its marker segments, while GIF
 * and BMP sizes sit at fixed offsets. Unrecognised data gives a default header.
 */
#include "web/picture_header.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "picture/formats/png/png_layout.h"
#include "picture/pipeline/exif_orientation.h"

namespace skyloom::web {
namespace {

// Past the end reads as 0, so the readers built on this need no bounds checks: a GIF cut after its
// 6-byte signature gives 0 x 0.
unsigned Byte(std::span<const unsigned char> data, std::size_t at) { return at < data.size() ? data[at] : 0; }
unsigned BigEndian16(std::span<const unsigned char> data, std::size_t at) {
  return (Byte(data, at) << 8) | Byte(data, at + 1);
}
unsigned LittleEndian16(std::span<const unsigned char> data, std::size_t at) {
  return Byte(data, at) | (Byte(data, at + 1) << 8);
}
// The cast to 32 signed bits keeps the sign: bytes 18 FC FF FF give -1000.
std::int64_t LittleEndian32(std::span<const unsigned char> data, std::size_t at) {
  return static_cast<std::int32_t>(LittleEndian16(data, at) | (LittleEndian16(data, at + 2) << 16));
}

bool StartsWith(std::span<const unsigned char> data, const char* magic) {
  const std::size_t length = std::strlen(magic);
  return data.size() >= length && std::memcmp(data.data(), magic, length) == 0;
}

// The frame header's size and the first EXIF block's orientation, walking the marker segments up to
// the first scan.
PictureHeader JpegHeader(std::span<const unsigned char> data) {
  PictureHeader header{.format = PictureFormat::kJpeg};
  bool orientation_read = false;
  std::size_t at = 2;
  while (at + 4 <= data.size()) {
    // Not at a marker: stop, keeping what was found so far.
    if (data[at] != 0xFF) break;
    const unsigned marker = data[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    // These markers stand alone, with no length field to skip by.
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      at += 2;
      continue;
    }
    if (marker == 0xD9) break;
    // The scans are the module's JPEG decoder's to read, and whether the stream reaches its end.
    if (marker == 0xDA) return header;
    // The length counts its own two bytes but not the marker's: 17 means 15 bytes of payload and
    // the next marker 19 bytes on. Below 2 it is malformed.
    const std::size_t length = BigEndian16(data, at + 2);
    if (length < 2) break;
    // Clamped to the data, so a segment cut short is still read as far as it goes.
    const auto segment = data.subspan(at + 4, std::min(length - 2, data.size() - (at + 4)));
    // C4, C8 and CC lie in the frame header range but are not frame headers.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    // Byte 0 is the sample precision; height comes before width.
    if (frame && header.width == 0 && segment.size() >= 5) {
      header.height = BigEndian16(segment, 1);
      header.width = BigEndian16(segment, 3);
    }
    // APP1 segments carry other metadata too, so the Exif prefix decides.
    if (marker == 0xE1 && !orientation_read && segment.size() >= 6 && std::memcmp(segment.data(), "Exif\0\0", 6) == 0) {
      header.orientation = picture::ExifOrientation(segment.subspan(6));
      orientation_read = true;
    }
    at += 2 + length;
  }
  return header;
}

}  // namespace

PictureHeader ReadPictureHeader(std::span<const unsigned char> data) {
  if (picture::LooksLikePng(data)) {
    const picture::PngLayout layout = picture::ReadPngLayout(data);
    return {.format = PictureFormat::kPng,
            .width = layout.width,
            .height = layout.height,
            .orientation = layout.orientation,
            .cut_short = !layout.reaches_end};
  }
  if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return JpegHeader(data);
  if (StartsWith(data, "GIF87a") || StartsWith(data, "GIF89a")) {
    return {.format = PictureFormat::kGif, .width = LittleEndian16(data, 6), .height = LittleEndian16(data, 8)};
  }
  // 26 bytes reach the end of the 32-bit height at offset 22.
  if (StartsWith(data, "BM") && data.size() >= 26) {
    // A 12-byte core header holds 16-bit sizes; every later one 32-bit sizes, the height negative
    // for rows stored top to bottom.
    const std::int64_t info_size = LittleEndian32(data, 14);
    if (info_size == 12) {
      return {.format = PictureFormat::kBmp, .width = LittleEndian16(data, 18), .height = LittleEndian16(data, 20)};
    }
    return {.format = PictureFormat::kBmp, .width = LittleEndian32(data, 18), .height = std::llabs(LittleEndian32(data, 22))};
  }
  return {};
}

}  // namespace skyloom::web
