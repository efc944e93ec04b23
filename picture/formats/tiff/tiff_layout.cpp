#include "picture/formats/tiff/tiff_layout.h"

#include <cstring>

namespace skyloom::picture {
namespace {

constexpr std::uint16_t kClassic = 42;
constexpr std::uint16_t kBig = 43;

// Tags whose values say where the picture's data lies: strip and tile offsets and byte counts.
constexpr std::uint32_t kStripOffsets = 273;
constexpr std::uint32_t kTileOffsets = 324;
bool ListsPictureData(std::uint32_t tag) {
  return tag == kStripOffsets || tag == 279 || tag == kTileOffsets || tag == 325;
}

// The bytes of one value of each field type, or 0 for a type libtiff does not know.
std::uint64_t TypeBytes(std::uint32_t type) {
  switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
      return 1;  // BYTE, ASCII, SBYTE, UNDEFINED
    case 3:
    case 8:
      return 2;  // SHORT, SSHORT
    case 4:
    case 9:
    case 11:
    case 13:
      return 4;  // LONG, SLONG, FLOAT, IFD
    case 5:
    case 10:
    case 12:
    case 16:
    case 17:
    case 18:
      return 8;  // RATIONAL, SRATIONAL, DOUBLE, LONG8...
    default:
      return 0;
  }
}

class Fields {
 public:
  Fields(std::span<const unsigned char> data, bool little) : data_(data), little_(little) {}
  [[nodiscard]] bool Has(std::uint64_t at, std::uint64_t bytes) const {
    return at <= data_.size() && bytes <= data_.size() - at;
  }
  // Precondition: Has(at, bytes), bytes <= 8.
  [[nodiscard]] std::uint64_t Read(std::uint64_t at, int bytes) const {
    std::uint64_t value = 0;
    for (int index = 0; index < bytes; ++index) {
      const std::uint64_t byte = data_[std::size_t(at) + std::size_t(index)];
      value |= little_ ? byte << (8 * index) : byte << (8 * (bytes - 1 - index));
    }
    return value;
  }

 private:
  std::span<const unsigned char> data_;
  bool little_;
};

}  // namespace

bool LooksLikeTiff(std::span<const unsigned char> data) {
  if (data.size() < 4) return false;
  const bool little = std::memcmp(data.data(), "II", 2) == 0;
  if (!little && std::memcmp(data.data(), "MM", 2) != 0) return false;
  const std::uint64_t version = Fields(data, little).Read(2, 2);
  return version == kClassic || version == kBig;
}

TiffLayout ReadTiffLayout(std::span<const unsigned char> data) {
  TiffLayout layout;
  layout.is_tiff = LooksLikeTiff(data);
  if (!layout.is_tiff) return layout;
  const Fields fields(data, data[0] == 'I');
  const bool big = fields.Read(2, 2) == kBig;
  // A classic directory: a 2-byte count of 12-byte entries, each value inline in 4 bytes when it fits;
  // a BigTIFF one: an 8-byte count of 20-byte entries, values inline in 8 bytes.
  const int offset_bytes = big ? 8 : 4;
  const int count_bytes = big ? 8 : 2;
  const std::uint64_t entry_bytes = big ? 20 : 12;
  const std::uint64_t header_bytes = big ? 16 : 8;
  if (!fields.Has(0, header_bytes)) {
    layout.ends_early = true;
    return layout;
  }
  const std::uint64_t directory = fields.Read(big ? 8 : 4, offset_bytes);
  if (!fields.Has(directory, std::uint64_t(count_bytes))) {
    layout.ends_early = true;
    return layout;
  }
  const std::uint64_t entries = fields.Read(directory, count_bytes);
  const std::uint64_t first_entry = directory + std::uint64_t(count_bytes);
  if (entries > data.size() / entry_bytes || !fields.Has(first_entry, entries * entry_bytes)) {
    layout.ends_early = true;
    return layout;
  }
  for (std::uint64_t index = 0; index < entries; ++index) {
    const std::uint64_t entry = first_entry + index * entry_bytes;
    const auto tag = std::uint32_t(fields.Read(entry, 2));
    if (!ListsPictureData(tag)) continue;
    const std::uint64_t type_bytes = TypeBytes(std::uint32_t(fields.Read(entry + 2, 2)));
    const std::uint64_t count = fields.Read(entry + 4, offset_bytes);
    if (tag == kStripOffsets || tag == kTileOffsets) layout.listed_blocks = count;
    if (type_bytes == 0 || count > data.size()) continue;  // libtiff's to report
    const std::uint64_t bytes = count * type_bytes;
    if (bytes <= std::uint64_t(offset_bytes)) continue;  // inline
    if (!fields.Has(fields.Read(entry + 4 + std::uint64_t(offset_bytes), offset_bytes), bytes)) {
      layout.ends_early = true;
      return layout;
    }
  }
  return layout;
}

}  // namespace skyloom::picture
