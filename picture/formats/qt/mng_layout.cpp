#include "picture/formats/qt/mng_layout.h"

#include <cstdint>
#include <cstring>

namespace skyloom::picture {
namespace {

constexpr std::size_t kSignatureBytes = 8;
constexpr qint64 kLibraryBytesPerPixel = 8;

std::uint32_t Be32(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
         std::uint32_t{bytes[3]};
}

bool DeclaresImage(const unsigned char* type) {
  return std::memcmp(type, "IHDR", 4) == 0 || std::memcmp(type, "JHDR", 4) == 0 || std::memcmp(type, "BASI", 4) == 0;
}

}  // namespace

MngLargestImage FindLargestMngImage(std::span<const unsigned char> data) {
  MngLargestImage largest;
  std::size_t position = kSignatureBytes;
  // Each chunk: length, type, data, CRC. A chunk cut short ends the walk; the reader reports it.
  while (data.size() >= position && data.size() - position >= 12) {
    const std::uint32_t length = Be32(&data[position]);
    const unsigned char* type = &data[position + 4];
    if (length > data.size() - position - 12) break;
    if (DeclaresImage(type) && length >= 8) {
      const qint64 width = Be32(&data[position + 8]);
      const qint64 height = Be32(&data[position + 12]);
      const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
      // Far beyond any limit, yet with room left to add the other costs to it.
      constexpr qint64 kBeyondAnyLimit = qint64{1} << 60;
      const qint64 bytes = pixels > std::uint64_t(kBeyondAnyLimit / kLibraryBytesPerPixel)
                               ? kBeyondAnyLimit
                               : qint64(pixels) * kLibraryBytesPerPixel;
      if (bytes > largest.bytes) largest = {width, height, bytes};
    }
    position += std::size_t{length} + 12;
  }
  return largest;
}

}  // namespace skyloom::picture
