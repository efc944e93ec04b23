/*
 * Finds the first icon in an ICO or CUR directory and turns it into a picture. DecodeIco bounds
 * the icon's bytes by the data it has, then hands them to DecodePng or to DecodeBitmapIcon,
 * depending on how they begin. DecodeBitmapIcon reads them in stored order: header, palette,
 * colour rows, mask rows. It checks that each part fits before reading it, and asks about memory
 * before making the raster. FitWholePicture then makes the outcome from that raster and the
 * request.
 */
#include "picture/formats/ico/ico_decoder.h"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "picture/formats/png/png_decoder.h"
#include "picture/formats/png/png_layout.h"
#include "picture/pipeline/pixel_rules.h"
#include "picture/formats/whole_picture.h"

namespace skyloom::picture {
namespace {

constexpr const char* kFormat = "ICO";
constexpr std::size_t kDirectoryHeaderSize = 6;
constexpr std::size_t kDirectoryEntrySize = 16;
constexpr std::size_t kBitmapHeaderSize = 40;

bool IsBitmapDepth(int bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// Pixel `x` of a row of `bits`-bit values, the leftmost in the highest bits of a byte.
std::uint32_t ValueAt(const unsigned char* row, int x, int bits) {
  switch (bits) {
    case 1:
      return (row[x / 8] >> (7 - x % 8)) & 1u;
    case 4:
      // The left pixel is in the high half: a byte of 0xA3 gives 0xA for an even x and 0x3 for the
      // odd one after it.
      return (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0Fu;
    case 8:
      return row[x];
    case 16:
      return std::uint32_t{row[2 * x]} | (std::uint32_t{row[2 * x + 1]} << 8);
    case 24:
      return std::uint32_t{row[3 * x]} | (std::uint32_t{row[3 * x + 1]} << 8) | (std::uint32_t{row[3 * x + 2]} << 16);
    // Only 32 gets here: IsBitmapDepth has refused other depths, and the mask is read with 1.
    default:
      return std::uint32_t{row[4 * x]} | (std::uint32_t{row[4 * x + 1]} << 8) |
             (std::uint32_t{row[4 * x + 2]} << 16) | (std::uint32_t{row[4 * x + 3]} << 24);
  }
}

DecodeOutcome DecodeBitmapIcon(std::span<const unsigned char> icon, const DecodeRequest& request) {
  if (icon.size() < kBitmapHeaderSize) return TruncatedData(kFormat);
  const std::size_t header_size = Le32At(icon, 0);
  const auto width = static_cast<std::int32_t>(Le32At(icon, 4));
  // The height counts the colour rows and the mask's rows together.
  const auto double_height = static_cast<std::int32_t>(Le32At(icon, 8));
  const int bits = static_cast<int>(Le16At(icon, 14));
  const std::uint32_t compression = Le32At(icon, 16);
  const std::uint32_t colours_used = Le32At(icon, 32);
  if (header_size < kBitmapHeaderSize || header_size > icon.size()) {
    return DamagedData(kFormat, QStringLiteral("its bitmap header of %1 bytes is not valid").arg(header_size));
  }
  // An odd height can't be split evenly between colour and mask rows. A positive width also keeps
  // the row sizes below from being zero, and they are divided by later.
  if (width <= 0 || double_height <= 0 || double_height % 2 != 0) {
    return DamagedData(kFormat, QStringLiteral("its bitmap size of %1 x %2 is not valid").arg(width).arg(double_height));
  }
  if (!IsBitmapDepth(bits) || compression != 0) {
    return DamagedData(kFormat, QStringLiteral("a bitmap of %1 bits a pixel with compression %2 is not one an icon holds")
                                    .arg(bits)
                                    .arg(compression));
  }
  const PixelSize size(width, double_height / 2);
  if (auto error = CheckWholePictureMemory(request, size)) return *error;

  // A header longer than 40 bytes is skipped whole, its extra fields unread.
  std::size_t position = header_size;
  std::vector<Pixel> palette;
  if (bits <= 8) {
    // A count of zero, or one too large for the depth, means a full palette: at 4 bits, 0 or 20
    // gives 16 entries and 10 gives 10.
    const std::size_t entries = colours_used != 0 && colours_used < (1u << bits) ? colours_used : 1u << bits;
    if (icon.size() - position < 4 * entries) return TruncatedData(kFormat);
    for (std::size_t entry = 0; entry < entries; ++entry, position += 4) {
      palette.push_back(OpaquePixel(icon[position + 2], icon[position + 1], icon[position]));
    }
  }
  // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, which take 16 bytes rather
  // than 15.
  const std::size_t row_bytes = (std::size_t(width) * std::size_t(bits) + 31) / 32 * 4;
  const std::size_t mask_row_bytes = (std::size_t(width) + 31) / 32 * 4;
  const std::size_t height = std::size_t(size.height());
  // Dividing the bytes left, instead of multiplying the rows out, can't overflow on a huge height.
  // Once this passes, mask_at lies within the icon.
  if ((icon.size() - position) / row_bytes < height) return TruncatedData(kFormat);
  const std::size_t mask_at = position + row_bytes * height;
  // 32-bit icons carry their transparency in their alpha and may leave the mask out.
  const bool has_mask = (icon.size() - mask_at) / mask_row_bytes >= height;
  if (!has_mask && bits != 32) return TruncatedData(kFormat);

  // One alpha that isn't zero anywhere makes the alpha count for the whole icon and the mask
  // ignored. If all are zero, pixels start opaque and the mask, if there is one, cuts them out.
  bool alpha_used = false;
  if (bits == 32) {
    for (std::size_t row = 0; row < height && !alpha_used; ++row) {
      for (int x = 0; x < width && !alpha_used; ++x) alpha_used = icon[position + row * row_bytes + 4 * std::size_t(x) + 3] != 0;
    }
  }

  auto created = NewWholePicture(size);
  if (auto* error = std::get_if<LoadError>(&created)) return *error;
  Raster& image = std::get<Raster>(created);
  for (std::size_t stored_row = 0; stored_row < height; ++stored_row) {
    const unsigned char* row = icon.data() + position + stored_row * row_bytes;
    const unsigned char* mask = has_mask ? icon.data() + mask_at + stored_row * mask_row_bytes : nullptr;
    // Rows are stored bottom first: of 32 rows, stored row 0 goes to row 31.
    Pixel* out = image.Row(int(height - 1 - stored_row));
    for (int x = 0; x < width; ++x) {
      const std::uint32_t value = ValueAt(row, x, bits);
      Pixel colour = 0;
      if (bits <= 8) {
        // A palette shorter than its depth allows leaves indexes without a colour, such as 12 with
        // 10 entries.
        if (value >= palette.size()) {
          return DamagedData(kFormat, QStringLiteral("colour index %1 is not in its palette").arg(value));
        }
        colour = palette[value];
      } else if (bits == 16) {
        // Five bits a channel with red highest, so 0x7C00 is full red; the top bit is ignored.
        colour = OpaquePixel(ScaleBits((value >> 10) & 0x1F, 5), ScaleBits((value >> 5) & 0x1F, 5),
                             ScaleBits(value & 0x1F, 5));
      } else {
        colour = StraightPixel(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF),
                               alpha_used ? int(value >> 24) : 255);
      }
      // Clears the top byte, the alpha, and keeps the colour bits, which straight alpha permits.
      if (!alpha_used && mask != nullptr && ValueAt(mask, x, 1) != 0) colour &= 0x00FFFFFFu;
      out[x] = colour;
    }
  }
  return FitWholePicture(image, WholePixels::kStraight, request);
}

}  // namespace

bool LooksLikeIco(std::span<const unsigned char> data) {
  if (data.size() < kDirectoryHeaderSize) return false;
  const std::uint32_t type = Le16At(data, 2);
  return Le16At(data, 0) == 0 && (type == 1 || type == 2) && Le16At(data, 4) > 0;
}

DecodeOutcome DecodeIco(const DecodeRequest& request) {
  const std::span<const unsigned char> data = request.data;
  if (data.size() < kDirectoryHeaderSize + kDirectoryEntrySize) return TruncatedData(kFormat);
  const std::size_t entry = kDirectoryHeaderSize;
  const std::size_t icon_size = Le32At(data, entry + 8);
  const std::size_t icon_at = Le32At(data, entry + 12);
  // The header and first entry fill bytes 0 to 21, so an icon can't start before byte 22.
  if (icon_at < kDirectoryHeaderSize + kDirectoryEntrySize) {
    return DamagedData(kFormat, QStringLiteral("its first icon is said to start at byte %1").arg(icon_at));
  }
  if (icon_at > data.size()) return TruncatedData(kFormat);
  // The directory's size of the icon is not trusted beyond the data's end; a bitmap knows its own size.
  const std::span<const unsigned char> icon = data.subspan(icon_at, std::min(icon_size, data.size() - icon_at));
  if (LooksLikePng(icon)) {
    return DecodePng({icon, request.held_bytes, request.area});
  }
  return DecodeBitmapIcon(icon, request);
}

}  // namespace skyloom::picture
