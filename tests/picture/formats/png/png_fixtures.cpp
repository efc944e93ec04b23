/*
 * Builds PNG files in memory for tests. WritePng packs the samples into rows as PNG stores them,
 * prepares the palette and transparency, and lets libpng encode them through a callback that
 * appends to a byte array. The libpng calls that can fail during encoding sit in one helper, which
 * reports failure as false. WithChunk works on finished bytes instead, splicing in a chunk with
 * its own length and CRC.
 */
#include "tests/picture/formats/png/png_fixtures.h"

#include <QtEndian>

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>

namespace skyloom::testing {
namespace {

// The io pointer is the QByteArray that WritePng registers with png_set_write_fn.
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

// Grey and palette pictures fall to the default, one sample per pixel.
int Channels(int color_type) {
  switch (color_type) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    default:
      return 1;
  }
}

// Samples packed into rows of `bit_depth` bits each, most significant first, 16-bit ones big-endian.
std::vector<png_byte> PackRows(const PngPicture& picture) {
  const int channels = Channels(picture.color_type);
  // Rounds up to whole bytes, since each PNG row starts on a byte boundary: 37 one-bit samples
  // take (37 + 7) / 8 = 5 bytes.
  const std::size_t row_bytes = (std::size_t(picture.width) * channels * picture.bit_depth + 7) / 8;
  std::vector<png_byte> rows(row_bytes * picture.height, 0);
  for (int y = 0; y < picture.height; ++y) {
    png_byte* row = rows.data() + row_bytes * y;
    for (int index = 0; index < picture.width * channels; ++index) {
      const std::uint16_t value = picture.samples[std::size_t(y) * picture.width * channels + index];
      if (picture.bit_depth == 16) {
        qToBigEndian(value, row + 2 * index);
      } else if (picture.bit_depth == 8) {
        row[index] = png_byte(value);
      } else {
        const int bit = index * picture.bit_depth;
        // At depth 2, sample 5 starts at bit 10: byte 1, shifted left by 8 - 2 - 2 = 4. The OR
        // relies on rows starting out zeroed.
        row[bit / 8] |= png_byte(value << (8 - picture.bit_depth - bit % 8));
      }
    }
  }
  return rows;
}

// Kept free of objects with destructors, since libpng leaves it by longjmp.
bool Write(png_structp png, png_infop info, const PngPicture& picture, png_bytep* rows, png_colorp palette,
           png_bytep palette_alpha, int palette_alpha_count, png_color_16p colour_key) {
  // An error in any libpng call below jumps back here, and setjmp then returns nonzero.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), picture.bit_depth,
               picture.color_type, picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (picture.color_type == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, palette, int(picture.palette.size()));
    if (palette_alpha_count > 0) png_set_tRNS(png, info, palette_alpha, palette_alpha_count, nullptr);
  }
  if (colour_key != nullptr) png_set_tRNS(png, info, nullptr, 0, colour_key);
  if (picture.filters != 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, picture.filters);
  png_write_info(png, info);
  // Takes whole rows even for Adam7; libpng makes the passes itself.
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

QByteArray WritePng(const PngPicture& picture) {
  EXPECT_EQ(picture.samples.size(), std::size_t(picture.width) * picture.height * Channels(picture.color_type));
  std::vector<png_byte> packed = PackRows(picture);
  std::vector<png_bytep> rows;
  // Needs a height of at least 1. The row pointers point into packed, which must stay unchanged
  // until Write returns.
  const std::size_t row_bytes = packed.size() / std::size_t(picture.height);
  for (int y = 0; y < picture.height; ++y) rows.push_back(packed.data() + row_bytes * y);
  std::vector<png_color> palette;
  std::vector<png_byte> palette_alpha;
  for (const QRgb entry : picture.palette) {
    palette.push_back({png_byte(qRed(entry)), png_byte(qGreen(entry)), png_byte(qBlue(entry))});
    // Palette entries past the end of tRNS count as opaque, so trailing 255s are dropped below:
    // alphas 0, 128, 255, 255 leave two, and a fully opaque palette gets no tRNS.
    palette_alpha.push_back(png_byte(qAlpha(entry)));
  }
  while (!palette_alpha.empty() && palette_alpha.back() == 255) palette_alpha.pop_back();
  png_color_16 key{};
  if (picture.colour_key) {
    const std::vector<std::uint16_t>& values = *picture.colour_key;
    key.gray = values[0];
    if (values.size() == 3) {
      key.red = values[0];
      key.green = values[1];
      key.blue = values[2];
    }
  }
  QByteArray bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &bytes, AppendBytes, nullptr);
  EXPECT_TRUE(Write(png, info, picture, rows.data(), palette.data(), palette_alpha.data(), int(palette_alpha.size()),
                    picture.colour_key ? &key : nullptr));
  png_destroy_write_struct(&png, &info);
  return bytes;
}

QByteArray WithChunk(const QByteArray& png, const char* type, const QByteArray& contents, const char* before) {
  // Skips the 8-byte PNG signature.
  qsizetype at = 8;
  while (at + 8 <= png.size() && png.mid(at + 4, 4) != before) {
    // Length, type and CRC take 4 bytes each around the contents, so a 13-byte IHDR at 8 leads to
    // the next chunk at 33.
    at += 12 + qFromBigEndian<quint32>(png.constData() + at);
  }
  EXPECT_LE(at + 8, png.size()) << "no " << before << " chunk";
  QByteArray chunk(8, '\0');
  qToBigEndian(quint32(contents.size()), chunk.data());
  // The type must be four characters, or the contents would shift.
  chunk.replace(4, 4, type);
  chunk += contents;
  // The CRC covers type and contents but not the length field.
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.constData() + 4), uInt(chunk.size() - 4));
  QByteArray crc_bytes(4, '\0');
  qToBigEndian(quint32(crc), crc_bytes.data());
  return png.left(at) + chunk + crc_bytes + png.mid(at);
}

}  // namespace skyloom::testing
