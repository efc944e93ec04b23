#include "picture/input/truncation.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace skyloom::picture {
namespace {

std::uint32_t Le16(std::span<const unsigned char> data, std::size_t offset) {
  return std::uint32_t{data[offset]} | (std::uint32_t{data[offset + 1]} << 8);
}

std::uint32_t Le32(std::span<const unsigned char> data, std::size_t offset) {
  return Le16(data, offset) | (Le16(data, offset + 2) << 16);
}

enum BmpCompression : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

// Run-length coded rows end with an end-of-bitmap code, or are complete once every row has ended.
bool RunLengthCodeEndsEarly(std::span<const unsigned char> data, std::size_t position, std::int64_t rows,
                            bool four_bit) {
  std::int64_t row = 0;
  while (row < rows) {
    if (data.size() - position < 2) return true;
    const unsigned count = data[position];
    const unsigned code = data[position + 1];
    position += 2;
    if (count > 0) continue;
    if (code == 0) {
      ++row;
    } else if (code == 1) {
      return false;
    } else if (code == 2) {
      if (data.size() - position < 2) return true;
      row += data[position + 1];
      position += 2;
    } else {
      // A literal run of `code` pixels, padded to an even number of bytes.
      const std::size_t bytes = four_bit ? (code + 1) / 2 : code;
      const std::size_t padded = (bytes + 1) & ~std::size_t{1};
      if (data.size() - position < padded) return true;
      position += padded;
    }
  }
  return false;
}

bool BmpEndsEarly(std::span<const unsigned char> data) {
  constexpr std::size_t kFileHeader = 14;
  if (data.size() < kFileHeader + 4) return true;
  const std::size_t pixels_at = Le32(data, 10);
  const std::uint32_t info_size = Le32(data, kFileHeader);
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::uint32_t bits = 0;
  std::uint32_t compression = kRgb;
  if (info_size == 12) {
    if (data.size() < kFileHeader + 12) return true;
    width = Le16(data, 18);
    height = Le16(data, 20);
    bits = Le16(data, 24);
  } else if (info_size >= 40) {
    if (data.size() < kFileHeader + 40) return true;
    width = static_cast<std::int32_t>(Le32(data, 18));
    height = std::abs(static_cast<std::int64_t>(static_cast<std::int32_t>(Le32(data, 22))));
    bits = Le16(data, 28);
    compression = Le32(data, 30);
  } else {
    return false;
  }
  if (width <= 0 || pixels_at > data.size()) return pixels_at > data.size();
  switch (compression) {
    case kRgb:
    case kBitFields:
    case kAlphaBitFields: {
      // Width below 2^31 and at most 64 bits a pixel keep the row's size in range; the rows are counted
      // by division, since their product with a hostile height need not be.
      if (bits == 0 || bits > 64) return false;
      const std::int64_t row_bytes = (width * bits + 31) / 32 * 4;
      return static_cast<std::int64_t>(data.size() - pixels_at) / row_bytes < height;
    }
    case kRle8:
    case kRle4:
      return RunLengthCodeEndsEarly(data, pixels_at, height, compression == kRle4);
    default:
      return false;
  }
}

// Skips a chain of GIF data sub-blocks; false when the data ends before the terminating empty block.
bool SkipGifSubBlocks(std::span<const unsigned char> data, std::size_t& position) {
  for (;;) {
    if (position >= data.size()) return false;
    const std::size_t length = data[position++];
    if (length == 0) return true;
    if (data.size() - position < length) return false;
    position += length;
  }
}

std::size_t GifColorTableBytes(unsigned flags) { return (flags & 0x80) != 0 ? 3u << ((flags & 0x07) + 1) : 0; }

// Only the first frame is shown, so only it has to be complete.
bool GifEndsEarly(std::span<const unsigned char> data) {
  constexpr std::size_t kScreenDescriptorEnd = 13;
  constexpr std::size_t kImageDescriptor = 9;
  if (data.size() < kScreenDescriptorEnd) return true;
  std::size_t position = kScreenDescriptorEnd + GifColorTableBytes(data[10]);
  for (;;) {
    if (position >= data.size()) return true;
    const unsigned char introducer = data[position++];
    if (introducer == 0x21) {
      ++position;  // the extension's label
      if (!SkipGifSubBlocks(data, position)) return true;
    } else if (introducer == 0x2C) {
      if (data.size() - position < kImageDescriptor) return true;
      position += kImageDescriptor + GifColorTableBytes(data[position + 8]);
      ++position;  // the LZW minimum code size
      return !SkipGifSubBlocks(data, position);
    } else {
      return false;
    }
  }
}

// The bits of an XBM picture are a C array; a file that stops inside it lacks the closing brace.
bool XbmEndsEarly(std::span<const unsigned char> data) {
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  const std::size_t open = text.find('{');
  return open != std::string_view::npos && text.find('}', open) == std::string_view::npos;
}

}  // namespace

bool HoldsFarFewerPixels(QByteArrayView format, std::span<const unsigned char> data) {
  if (format != "bmp" || data.size() < 14 + 40 || Le32(data, 14) < 40) return false;
  const std::uint32_t compression = Le32(data, 30);
  if (compression != kRle8 && compression != kRle4) return false;
  const std::int64_t width = static_cast<std::int32_t>(Le32(data, 18));
  const std::int64_t height = std::abs(static_cast<std::int64_t>(static_cast<std::int32_t>(Le32(data, 22))));
  // Two bytes of run-length code make at most 255 pixels; the rest of a bitmap that skips or ends early
  // is left blank, which costs the decoder its time without a byte of data behind it. Small pictures are
  // let through whatever their coding.
  constexpr std::int64_t kAlwaysAllowed = std::int64_t{1} << 22;
  constexpr std::int64_t kPixelsPerByte = 128;
  const std::int64_t codable = std::max(kAlwaysAllowed, kPixelsPerByte * static_cast<std::int64_t>(data.size()));
  return width > 0 && height > codable / width;
}

bool EndsBeforePicture(QByteArrayView format, std::span<const unsigned char> data) {
  if (format == "bmp") return BmpEndsEarly(data);
  if (format == "gif") return GifEndsEarly(data);
  if (format == "xbm") return XbmEndsEarly(data);
  return false;
}

}  // namespace skyloom::picture
