#include "picture/formats/webp/webp_orientation.h"

#include <cstddef>
#include <cstring>

#include "picture/pipeline/exif_orientation.h"
#include "picture/formats/whole_picture.h"

namespace skyloom::picture {
namespace {

constexpr std::size_t kRiffHeaderSize = 12;  // "RIFF", the size, "WEBP"
constexpr std::size_t kChunkHeaderSize = 8;  // the four-letter name, then the size of its payload
constexpr unsigned char kExifPrefix[] = {'E', 'x', 'i', 'f', 0, 0};

}  // namespace

int WebpOrientation(std::span<const unsigned char> data) {
  if (data.size() < kRiffHeaderSize || std::memcmp(data.data(), "RIFF", 4) != 0 ||
      std::memcmp(data.data() + 8, "WEBP", 4) != 0) {
    return 1;
  }
  std::size_t position = kRiffHeaderSize;
  while (data.size() - position >= kChunkHeaderSize) {
    const std::size_t payload = Le32At(data, position + 4);
    const std::size_t payload_at = position + kChunkHeaderSize;
    if (payload > data.size() - payload_at) return 1;
    if (std::memcmp(data.data() + position, "EXIF", 4) == 0) {
      std::span<const unsigned char> exif = data.subspan(payload_at, payload);
      // Some writers keep the "Exif\0\0" that begins the block in a JPEG.
      if (exif.size() >= sizeof kExifPrefix && std::memcmp(exif.data(), kExifPrefix, sizeof kExifPrefix) == 0) {
        exif = exif.subspan(sizeof kExifPrefix);
      }
      return ExifOrientation(exif);
    }
    // Payloads of odd size are padded to an even one.
    const std::size_t padded = payload + (payload & 1);
    if (padded > data.size() - payload_at) return 1;
    position = payload_at + padded;
  }
  return 1;
}

}  // namespace skyloom::picture
