/*
 * Decodes BMP data of 16 or 32 bits a pixel by cutting each channel out of the pixel value with a
 * mask. IsBitFieldsBmp must have accepted the data first, because ReadLayout checks no length
 * itself. The decoder then settles the four masks, turns them into Channels, and makes sure that
 * every row is present and the memory is allowed before it creates a Raster. The filled Raster
 * goes to FitWholePicture, and a step that fails returns its LoadError at once.
 */
#include "picture/formats/bmp/bmp_decoder.h"

#include <QString>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "picture/pipeline/pixel_rules.h"
#include "picture/formats/whole_picture.h"

namespace skyloom::picture {
namespace {

constexpr const char* kFormat = "BMP";
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
// Headers of 52 bytes and more hold the colour masks themselves, of 56 and more the alpha mask too.
constexpr std::size_t kHeaderWithMasks = 52;
constexpr std::size_t kHeaderWithAlphaMask = 56;
constexpr int kWidestChannel = 16;

enum Compression : std::uint32_t { kRgb = 0, kBitFields = 3, kAlphaBitFields = 6 };

// Where a channel sits in a pixel value, and how many bits it has.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;

  // A channel without bits reads as 0 and never reaches ScaleBits. With mask 0x03E0, shift 5 and 5
  // bits, the pixel 0x03E0 gives 31, the highest value, for ScaleBits to widen.
  [[nodiscard]] std::uint8_t Of(std::uint32_t pixel) const {
    return bits == 0 ? std::uint8_t{0} : ScaleBits((pixel & mask) >> shift, bits);
  }
};

// A mask as a channel, or nullopt when it is not one run of 1 to 16 bits. An empty mask is a channel of
// no bits.
std::optional<Channel> ChannelOf(std::uint32_t mask) {
  if (mask == 0) return Channel{};
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  // 0x7C00 has shift 10 and 5 bits, and 0x7C00 >> 10 is 0x1F, so it passes; 0x5000 leaves 5 where
  // two bits in a run would leave 3, so it fails. The width is tested first because shifting by
  // 32, for a mask of all ones, would be undefined.
  if (bits > kWidestChannel || (mask >> shift) != (std::uint32_t{1} << bits) - 1) return std::nullopt;
  return Channel{mask, shift, bits};
}

struct BmpLayout {
  std::size_t pixels_at;
  int width;
  std::int64_t height;  // negative for top-down rows
  int bits;
  std::uint32_t compression;
  std::size_t header_size;
};

// Offsets count from the start of the file, and the values stand in the order of BmpLayout's
// fields. The last field read ends at byte 34, within the 54 bytes IsBitFieldsBmp asks for. Width
// and height are signed, so a negative value survives to be judged later.
BmpLayout ReadLayout(std::span<const unsigned char> data) {
  return {Le32At(data, 10),
          static_cast<std::int32_t>(Le32At(data, 18)),
          static_cast<std::int32_t>(Le32At(data, 22)),
          static_cast<int>(Le16At(data, 28)),
          Le32At(data, 30),
          Le32At(data, kFileHeaderSize)};
}

}  // namespace

bool IsBitFieldsBmp(std::span<const unsigned char> data) {
  if (data.size() < kFileHeaderSize + kInfoHeaderSize || data[0] != 'B' || data[1] != 'M') return false;
  const BmpLayout layout = ReadLayout(data);
  return layout.header_size >= kInfoHeaderSize && (layout.bits == 16 || layout.bits == 32) &&
         (layout.compression == kRgb || layout.compression == kBitFields || layout.compression == kAlphaBitFields);
}

DecodeOutcome DecodeBitFieldsBmp(const DecodeRequest& request) {
  const std::span<const unsigned char> data = request.data;
  Q_ASSERT(IsBitFieldsBmp(data));
  const BmpLayout layout = ReadLayout(data);
  // The height is held in 64 bits so that the lowest 32-bit value, -2147483648, can be made
  // positive; its 2147483648 rows do not fit an int and are refused here.
  if (layout.width <= 0 || layout.height == 0 || std::abs(layout.height) > 0x7FFFFFFF) {
    return DamagedData(kFormat, QStringLiteral("its size of %1 x %2 pixels is not valid").arg(layout.width).arg(layout.height));
  }
  const PixelSize size(layout.width, static_cast<int>(std::abs(layout.height)));

  // The masks: in the header from 52 bytes on, else right after a 40-byte header.
  std::uint32_t masks[4] = {};
  // Without stored masks the channels have 5 bits each, or 8 each at 32 bits a pixel. The alpha
  // mask stays 0, so the spare high bits are ignored and the picture is opaque.
  if (layout.compression == kRgb) {
    if (layout.bits == 16) {
      masks[0] = 0x7C00;
      masks[1] = 0x03E0;
      masks[2] = 0x001F;
    } else {
      masks[0] = 0x00FF0000;
      masks[1] = 0x0000FF00;
      masks[2] = 0x000000FF;
    }
  } else {
    // Byte 54 serves both cases: it is where a 40-byte header ends and where a longer one keeps
    // its masks.
    const std::size_t masks_at = kFileHeaderSize + kInfoHeaderSize;
    const bool alpha_given = layout.compression == kAlphaBitFields || layout.header_size >= kHeaderWithAlphaMask;
    const std::size_t count = alpha_given ? 4 : 3;
    if (layout.header_size < kHeaderWithMasks && layout.header_size != kInfoHeaderSize) {
      return DamagedData(kFormat, QStringLiteral("a header of %1 bytes holds no channel masks").arg(layout.header_size));
    }
    // The earlier check covers only the first 54 bytes; three masks need 66 and four need 70.
    if (data.size() < masks_at + 4 * count) return TruncatedData(kFormat);
    for (std::size_t index = 0; index < count; ++index) masks[index] = Le32At(data, masks_at + 4 * index);
  }
  Channel channels[4];
  for (int index = 0; index < 4; ++index) {
    const std::optional<Channel> channel = ChannelOf(masks[index]);
    if (!channel) {
      return DamagedData(kFormat, QStringLiteral("channel mask 0x%1 is not a run of 1 to 16 bits")
                                      .arg(masks[index], 8, 16, QLatin1Char('0')));
    }
    channels[index] = *channel;
  }
  // An empty alpha mask would read as 0, fully transparent, for every pixel, so such a picture
  // gets 255 instead.
  const bool has_alpha = channels[3].bits > 0;

  // Every row is there, checked before anything is decoded.
  const qint64 row_bytes = (qint64{size.width()} * layout.bits + 31) / 32 * 4;
  // The offset is compared first so that the unsigned subtraction cannot wrap, and dividing by the
  // row size avoids a product of rows and bytes. The last row must have its padding too.
  if (layout.pixels_at > data.size() ||
      qint64(data.size() - layout.pixels_at) / row_bytes < qint64{size.height()}) {
    return TruncatedData(kFormat);
  }
  if (auto error = CheckWholePictureMemory(request, size)) return *error;
  auto created = NewWholePicture(size);
  if (auto* error = std::get_if<LoadError>(&created)) return *error;
  Raster& image = std::get<Raster>(created);

  // A positive height stores the bottom row first: with 3 rows, stored row 0 is written to row 2.
  const bool bottom_up = layout.height > 0;
  for (int stored_row = 0; stored_row < size.height(); ++stored_row) {
    const std::size_t row_at = layout.pixels_at + std::size_t(stored_row) * std::size_t(row_bytes);
    Pixel* row = image.Row(bottom_up ? size.height() - 1 - stored_row : stored_row);
    for (int x = 0; x < size.width(); ++x) {
      const std::uint32_t pixel = layout.bits == 16 ? Le16At(data, row_at + 2 * std::size_t(x))
                                                    : Le32At(data, row_at + 4 * std::size_t(x));
      row[x] = StraightPixel(channels[0].Of(pixel), channels[1].Of(pixel), channels[2].Of(pixel),
                             has_alpha ? channels[3].Of(pixel) : 255);
    }
  }
  return FitWholePicture(image, has_alpha ? WholePixels::kStraight : WholePixels::kOpaque, request);
}

}  // namespace skyloom::picture
