/*
 * Finds the orientation, 1 to 8, by walking the entries of the first directory in a TIFF block.
 * The two leading letters fix the byte order in which TiffReader makes every later read. A block
 * that is cut short, or has no usable entry, yields 1.
 */
#include "picture/pipeline/exif_orientation.h"

#include <cstddef>
#include <cstdint>

namespace skyloom::picture {
namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;
constexpr std::size_t kEntrySize = 12;

class TiffReader {
 public:
  TiffReader(std::span<const unsigned char> bytes, bool big_endian) : bytes_(bytes), big_endian_(big_endian) {}

  // Subtracting, rather than adding offset and length, keeps a huge offset from wrapping around
  // and passing.
  [[nodiscard]] bool Has(std::size_t offset, std::size_t length) const {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }
  // Does no bounds check: callers establish the range first.
  [[nodiscard]] std::uint16_t U16(std::size_t offset) const {
    const unsigned a = bytes_[offset];
    const unsigned b = bytes_[offset + 1];
    return static_cast<std::uint16_t>(big_endian_ ? (a << 8) | b : (b << 8) | a);
  }
  [[nodiscard]] std::uint32_t U32(std::size_t offset) const {
    const std::uint32_t high = U16(offset);
    const std::uint32_t low = U16(offset + 2);
    // In II order the half read first is the low one: bytes 08 00 00 00 give 8.
    return big_endian_ ? (high << 16) | low : (low << 16) | high;
  }

 private:
  std::span<const unsigned char> bytes_;
  bool big_endian_;
};

}  // namespace

int ExifOrientation(std::span<const unsigned char> tiff) {
  // Covers the fixed reads below, which reach offset 7.
  if (tiff.size() < 8) return 1;
  bool big_endian = false;
  if (tiff[0] == 'M' && tiff[1] == 'M') {
    big_endian = true;
  } else if (!(tiff[0] == 'I' && tiff[1] == 'I')) {
    return 1;
  }
  const TiffReader reader(tiff, big_endian);
  if (reader.U16(2) != 42) return 1;
  const std::size_t directory = reader.U32(4);
  if (!reader.Has(directory, 2)) return 1;
  const std::size_t entries = reader.U16(directory);
  for (std::size_t index = 0; index < entries; ++index) {
    // Entries follow the two-byte count: with the directory at 8, entry 1 starts at 8 + 2 + 12 =
    // 22.
    const std::size_t entry = directory + 2 + index * kEntrySize;
    if (!reader.Has(entry, kEntrySize)) return 1;
    if (reader.U16(entry) != kOrientationTag) continue;
    if (reader.U16(entry + 2) != kShortType || reader.U32(entry + 4) != 1) return 1;
    // A single SHORT sits in the first two bytes of the value field, in the block's byte order.
    const int orientation = reader.U16(entry + 8);
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
  }
  return 1;
}

}  // namespace skyloom::picture
