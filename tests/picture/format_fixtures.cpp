/*
 * Builds picture files in memory, byte by byte, so that tests can choose layouts an ordinary
 * encoder may not offer: TGA, BMP with masks, TIFF, WebP, GIF with a transparent colour, and icons
 * or cursors. Small helpers append little-endian numbers, and each encoder puts headers, tables
 * and pixels together in file order. The WebP, GIF and PNG icon paths start from an encoded
 * picture and wrap or patch its bytes. Sizes and offsets are worked out from the parts, so a
 * change to one part has to be carried into the fields that describe it. The EXPECT checks report
 * unsuitable input but do not stop the encoding.
 */
#include "tests/picture/format_fixtures.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "tests/picture/picture_fixtures.h"

namespace skyloom::testing {
namespace {

// Keeps the low 16 bits and drops the rest, so callers can pass a wider value. The low byte goes
// first: 0x1234 becomes 34 12.
void AppendLe16(QByteArray& bytes, quint32 value) {
  bytes.append(char(value & 0xFF));
  bytes.append(char((value >> 8) & 0xFF));
}

void AppendLe32(QByteArray& bytes, quint32 value) {
  AppendLe16(bytes, value & 0xFFFF);
  AppendLe16(bytes, value >> 16);
}

// For the three-byte fields of WebP. Bits above the 24th are lost.
void AppendLe24(QByteArray& bytes, quint32 value) {
  AppendLe16(bytes, value & 0xFFFF);
  bytes.append(char(value >> 16));
}

// The name must have four characters, as exactly four bytes are taken from it. The size field
// leaves out the padding byte that keeps chunks at even offsets: a payload of 5 bytes is recorded
// as 5 but takes up 6.
QByteArray RiffChunk(const char* name, const QByteArray& payload) {
  QByteArray chunk(name, 4);
  AppendLe32(chunk, quint32(payload.size()));
  chunk.append(payload);
  if (payload.size() % 2 != 0) chunk.append('\0');
  return chunk;
}

// The distinct colours of `image`, opaque, in ascending order.
std::vector<QRgb> Palette(const QImage& image) {
  std::vector<QRgb> colours;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) colours.push_back(image.pixel(x, y) | 0xFF000000u);
  }
  // Sorting comes first because unique removes only neighbouring duplicates. The order also
  // matters to the callers, which find a colour's index with lower_bound.
  std::sort(colours.begin(), colours.end());
  colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
  return colours;
}

// Gives one pixel as stored in the file: a palette index, a grey byte, a 16-bit value or blue,
// green, red with an optional alpha. Writing every pixel as its own byte array lets the run-length
// code compare and copy pixels without knowing the layout.
QByteArray TgaPixel(QRgb colour, const TgaLayout& layout, const std::vector<QRgb>& palette) {
  QByteArray bytes;
  // The low two bits tell mapped (1), true colour (2) and grey (3) apart. Bit 8 marks the
  // run-length form of the same kinds and is left out here.
  const int kind = layout.image_type & 3;
  if (kind == 1) {
    // Alpha is forced to opaque because the palette holds opaque colours; a translucent colour
    // would otherwise not be found.
    const auto at = std::lower_bound(palette.begin(), palette.end(), colour | 0xFF000000u);
    bytes.append(char(at - palette.begin()));
  } else if (kind == 3) {
    // Only red is stored, so the source should already be grey.
    bytes.append(char(qRed(colour)));
  } else if (layout.pixel_bits == 16) {
    // Five bits a channel, with alpha reduced to one bit on top. Opaque red 255 gives 1 << 15 | 31
    // << 10 = 0xFC00.
    const quint32 value = (quint32(qAlpha(colour) >= 128) << 15) | (quint32(qRed(colour) >> 3) << 10) |
                          (quint32(qGreen(colour) >> 3) << 5) | quint32(qBlue(colour) >> 3);
    AppendLe16(bytes, value);
  } else {
    bytes.append(char(qBlue(colour)));
    bytes.append(char(qGreen(colour)));
    bytes.append(char(qRed(colour)));
    if (layout.pixel_bits == 32) bytes.append(char(qAlpha(colour)));
  }
  return bytes;
}

}  // namespace

QByteArray EncodeTga(const QImage& source, const TgaLayout& layout) {
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  const bool mapped = (layout.image_type & 3) == 1;
  const std::vector<QRgb> palette = mapped ? Palette(image) : std::vector<QRgb>{};
  // An index is a single byte, so a mapped picture can have no more than 256 colours.
  EXPECT_LE(palette.size(), 256u);
  QByteArray tga;
  tga.append(char(layout.id.size()));
  tga.append(char(mapped ? 1 : 0));
  tga.append(char(layout.image_type));
  AppendLe16(tga, 0);                         // first map entry
  AppendLe16(tga, quint32(palette.size()));  // map length
  tga.append(char(mapped ? 24 : 0));
  AppendLe32(tga, 0);  // x and y origin
  AppendLe16(tga, quint32(image.width()));
  AppendLe16(tga, quint32(image.height()));
  tga.append(char(layout.pixel_bits));
  // The low bits give the number of alpha bits. The two flags tell the reader where the first
  // pixel lies, and must agree with the order in which the pixels are collected below.
  tga.append(char(layout.alpha_bits | (layout.right_to_left ? 0x10 : 0) | (layout.top_to_bottom ? 0x20 : 0)));
  tga.append(layout.id);
  for (const QRgb colour : palette) {
    tga.append(char(qBlue(colour)));
    tga.append(char(qGreen(colour)));
    tga.append(char(qRed(colour)));
  }
  // The pixels in stored order.
  std::vector<QByteArray> pixels;
  for (int row = 0; row < image.height(); ++row) {
    // Without the flag the bottom row is stored first: in a picture 4 high, stored row 0 is row 3.
    const int y = layout.top_to_bottom ? row : image.height() - 1 - row;
    for (int column = 0; column < image.width(); ++column) {
      const int x = layout.right_to_left ? image.width() - 1 - column : column;
      pixels.push_back(TgaPixel(image.pixel(x, y), layout, palette));
    }
  }
  if ((layout.image_type & 8) == 0) {
    for (const QByteArray& pixel : pixels) tga.append(pixel);
  } else {
    // Runs of equal pixels as repeat packets; the first three pixels of every row as a raw packet,
    // so that both kinds appear; packets run across rows where the pixels allow.
    std::size_t at = 0;
    while (at < pixels.size()) {
      // A run may pass the end of a row and take the next row's first pixels with it. A raw packet
      // is therefore written only where the previous packet ended exactly at a row's end.
      const bool row_start = at % std::size_t(image.width()) == 0;
      std::size_t run = 1;
      while (!row_start && at + run < pixels.size() && run < 128 && pixels[at + run] == pixels[at]) ++run;
      if (row_start) {
        const std::size_t count = std::min<std::size_t>(3, pixels.size() - at);
        tga.append(char(count - 1));
        for (std::size_t index = 0; index < count; ++index) tga.append(pixels[at + index]);
        at += count;
      } else {
        // The high bit marks a repeat packet and the low seven bits hold the length less one, so
        // the longest run, 128, is written as 0xFF.
        tga.append(char(0x80 | (run - 1)));
        tga.append(pixels[at]);
        at += run;
      }
    }
  }
  if (layout.footer) {
    quint32 extension_at = 0;
    if (layout.attributes_type >= 0) {
      // Taken before the extension is appended, since the footer needs the offset of its first
      // byte. It stays 0 when there is no extension.
      extension_at = quint32(tga.size());
      QByteArray extension(495, '\0');
      // The extension starts with its own length, 495 = 0x01EF, stored as EF 01. Its last byte, at
      // 494, says how alpha is to be understood.
      extension[0] = char(495 & 0xFF);
      extension[1] = char(495 >> 8);
      extension[494] = char(layout.attributes_type);
      tga.append(extension);
    }
    AppendLe32(tga, extension_at);
    AppendLe32(tga, 0);
    tga.append(QByteArray("TRUEVISION-XFILE.\0", 18));
  }
  return tga;
}

// Takes pixels as raw values, row by row from the top, so that a test decides the bits itself. The
// masks go inside a 108-byte header, after a 40-byte one, or nowhere, in which case they are
// ignored.
QByteArray EncodeBitFieldsBmp(int width, int height, int bits, const std::vector<std::uint32_t>& pixels,
                              BmpMasks where, const std::vector<std::uint32_t>& masks, bool top_down) {
  EXPECT_EQ(pixels.size(), std::size_t(width) * height);
  const int info_size = where == BmpMasks::kInHeader ? 108 : 40;
  const int masks_after = where == BmpMasks::kAfterHeader ? int(masks.size()) * 4 : 0;
  // The pixels follow the 14-byte file header, the info header and any masks after it. Four masks
  // after a 40-byte header give 14 + 40 + 16 = 70.
  const int pixels_at = 14 + info_size + masks_after;
  // Rows are padded to whole groups of four bytes: 3 pixels of 16 bits take 6 bytes and are stored
  // in 8.
  const int row_bytes = (width * bits + 31) / 32 * 4;
  QByteArray bmp("BM");
  AppendLe32(bmp, quint32(pixels_at + row_bytes * height));
  AppendLe32(bmp, 0);
  AppendLe32(bmp, quint32(pixels_at));
  AppendLe32(bmp, quint32(info_size));
  AppendLe32(bmp, quint32(width));
  // A negative height marks rows stored from the top down. The cast keeps its two's complement
  // bits.
  AppendLe32(bmp, quint32(top_down ? -height : height));
  AppendLe16(bmp, 1);
  AppendLe16(bmp, quint32(bits));
  // 0 means plain pixels, 3 means masks, and 6 means masks that include alpha after the short
  // header. The long header has a place for the alpha mask, so it keeps 3 even with four masks.
  const quint32 compression = where == BmpMasks::kNone ? 0 : (where == BmpMasks::kAfterHeader && masks.size() == 4) ? 6 : 3;
  AppendLe32(bmp, compression);
  AppendLe32(bmp, quint32(row_bytes * height));
  AppendLe32(bmp, 2835);
  AppendLe32(bmp, 2835);
  AppendLe32(bmp, 0);
  AppendLe32(bmp, 0);
  if (where == BmpMasks::kInHeader) {
    // The long header has room for exactly four masks, so missing ones are written as 0.
    for (int index = 0; index < 4; ++index) AppendLe32(bmp, index < int(masks.size()) ? masks[std::size_t(index)] : 0);
    // 40 bytes of header and 16 of masks are written by now; zeros fill the other 52.
    bmp.append(QByteArray(108 - 56, '\0'));
  } else if (where == BmpMasks::kAfterHeader) {
    for (const std::uint32_t mask : masks) AppendLe32(bmp, mask);
  }
  for (int row = 0; row < height; ++row) {
    const int y = top_down ? row : height - 1 - row;
    QByteArray line;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t value = pixels[std::size_t(y) * width + x];
      bits == 16 ? AppendLe16(line, value) : AppendLe32(line, value);
    }
    // Without this padding the next row would start too early and the file would be shorter than
    // its header says.
    line.append(QByteArray(row_bytes - line.size(), '\0'));
    bmp.append(line);
  }
  return bmp;
}

// Writes a little-endian TIFF with one uncompressed strip: header, directory, bits per sample,
// then pixels. Samples should be 3 or 4, and any depth other than 16 is written as one byte a
// sample. An orientation of 0 leaves the tag out.
QByteArray EncodeTiff(const QImage& source, int samples, int bits, int extra_sample, int orientation) {
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  struct Entry {
    quint16 tag;
    quint16 type;  // 3 SHORT, 4 LONG
    quint32 count;
    quint32 value;
  };
  // Tags 258, 273 and 279 start with the value 0, because their offsets and size depend on how
  // many entries there are in the end.
  std::vector<Entry> entries = {{256, 4, 1, quint32(image.width())}, {257, 4, 1, quint32(image.height())},
                                {258, 3, quint32(samples), 0},       {259, 3, 1, 1},
                                {262, 3, 1, 2},                      {273, 4, 1, 0},
                                {277, 3, 1, quint32(samples)},       {278, 4, 1, quint32(image.height())},
                                {279, 4, 1, 0},                      {284, 3, 1, 1}};
  if (orientation != 0) entries.push_back({274, 3, 1, quint32(orientation)});
  if (samples == 4) entries.push_back({338, 3, 1, quint32(extra_sample)});
  // A TIFF directory has to be in ascending tag order, and the optional tags were added at the
  // end.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
  // A two-byte count, 12 bytes an entry and a four-byte link to the next directory. Ten entries
  // take 126 bytes, so with three samples the bit depths start at 134 and the pixels at 140.
  const quint32 ifd_size = 2 + quint32(entries.size()) * 12 + 4;
  const quint32 bits_at = 8 + ifd_size;
  const quint32 pixels_at = bits_at + quint32(samples) * 2;
  const quint32 pixel_bytes = quint32(image.width() * image.height() * samples * bits / 8);
  for (Entry& entry : entries) {
    // Three or four 16-bit depths do not fit into the four-byte value field, so the entry holds
    // their offset instead.
    if (entry.tag == 258) entry.value = bits_at;
    if (entry.tag == 273) entry.value = pixels_at;
    if (entry.tag == 279) entry.value = pixel_bytes;
  }
  QByteArray tiff("II");
  AppendLe16(tiff, 42);
  AppendLe32(tiff, 8);
  AppendLe16(tiff, quint32(entries.size()));
  for (const Entry& entry : entries) {
    AppendLe16(tiff, entry.tag);
    AppendLe16(tiff, entry.type);
    AppendLe32(tiff, entry.count);
    // A single SHORT also comes out right when written as 32 bits, since in little-endian order
    // its two bytes come first in the field.
    AppendLe32(tiff, entry.value);
  }
  AppendLe32(tiff, 0);
  for (int sample = 0; sample < samples; ++sample) AppendLe16(tiff, quint32(bits));
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      const int values[4] = {qRed(pixel), qGreen(pixel), qBlue(pixel), qAlpha(pixel)};
      for (int sample = 0; sample < samples; ++sample) {
        // Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535 and the full
        // range is kept.
        bits == 16 ? AppendLe16(tiff, quint32(values[sample] * 257)) : void(tiff.append(char(values[sample])));
      }
    }
  }
  return tiff;
}

// Rebuilds a simple WebP file in the extended form, which is needed to carry an EXIF chunk. The
// prefix option puts six extra bytes before the EXIF block, as some files have them.
QByteArray WebpWithExifOrientation(const QImage& image, int orientation, bool exif_prefix) {
  const QByteArray simple = Encode(image, "webp", 100);
  // The picture's own chunk must come straight after the 12-byte RIFF header. If the encoder had
  // already written an extended header, the result would contain two.
  EXPECT_EQ(simple.mid(12, 4), QByteArray("VP8L"));
  const QByteArray image_chunk = simple.mid(12);
  QByteArray vp8x("VP8X");
  AppendLe32(vp8x, 10);
  // Announces the EXIF chunk, and alpha where the image has it.
  vp8x.append(char(0x08 | (image.hasAlphaChannel() ? 0x10 : 0)));
  vp8x.append(QByteArray(3, '\0'));
  const auto append_le24 = [&vp8x](quint32 value) {
    AppendLe16(vp8x, value & 0xFFFF);
    vp8x.append(char(value >> 16));
  };
  // Canvas sizes are stored less one, so a width of 64 is written as 63.
  append_le24(quint32(image.width() - 1));
  append_le24(quint32(image.height() - 1));
  QByteArray payload = exif_prefix ? QByteArray("Exif\0\0", 6) : QByteArray();
  payload.append(ExifBlock(orientation, false));
  QByteArray exif("EXIF");
  AppendLe32(exif, quint32(payload.size()));
  exif.append(payload);
  if (payload.size() % 2 != 0) exif.append('\0');
  QByteArray webp("RIFF");
  // The RIFF size counts everything after itself: the four letters WEBP and all chunks with their
  // headers and padding.
  AppendLe32(webp, quint32(4 + vp8x.size() + image_chunk.size() + exif.size()));
  webp.append("WEBP");
  webp.append(vp8x);
  webp.append(image_chunk);
  webp.append(exif);
  return webp;
}

// Puts each frame, encoded on its own at its own quality, into an ANMF chunk after the canvas and
// animation headers.
QByteArray AnimatedWebp(int width, int height, bool alpha, const std::vector<WebpFrame>& frames) {
  QByteArray vp8x;
  vp8x.append(char(0x02 | (alpha ? 0x10 : 0)));  // animation, and alpha
  vp8x.append(QByteArray(3, '\0'));
  AppendLe24(vp8x, quint32(width - 1));
  AppendLe24(vp8x, quint32(height - 1));
  QByteArray anim;
  AppendLe32(anim, 0xFF102030);  // a background colour, which a reader may leave unused
  AppendLe16(anim, 0);           // looping for ever
  QByteArray body = RiffChunk("VP8X", vp8x) + RiffChunk("ANIM", anim);
  for (const WebpFrame& frame : frames) {
    // Offsets are stored halved, so an odd one would silently move the frame by a pixel.
    EXPECT_TRUE(frame.left % 2 == 0 && frame.top % 2 == 0);
    // Drops the 12 bytes of RIFF, size and WEBP, which leaves the chunks. An extended header in
    // front of them is cut off next, 8 bytes of chunk header and 10 of content.
    QByteArray simple = Encode(frame.image, "webp", frame.quality).mid(12);
    // A frame holds the picture's own chunks (ALPH and VP8, or VP8L), without the extended header.
    if (simple.startsWith("VP8X")) simple = simple.mid(8 + 10);
    QByteArray anmf;
    AppendLe24(anmf, quint32(frame.left / 2));
    AppendLe24(anmf, quint32(frame.top / 2));
    AppendLe24(anmf, quint32(frame.image.width() - 1));
    AppendLe24(anmf, quint32(frame.image.height() - 1));
    AppendLe24(anmf, 100);                        // duration in milliseconds
    anmf.append(char(frame.blend ? 0x00 : 0x02));  // blending; the canvas kept after the frame
    anmf.append(simple);
    body.append(RiffChunk("ANMF", anmf));
  }
  QByteArray webp("RIFF");
  AppendLe32(webp, quint32(4 + body.size()));
  return webp + "WEBP" + body;
}

// Adds transparency to a finished GIF by naming one palette entry as transparent. This works only
// while the table written by EncodeGif has the sorted order that Palette gives.
QByteArray EncodeGifWithTransparency(const QImage& image, QRgb transparent) {
  QByteArray gif = EncodeGif({image});
  const std::vector<QRgb> palette = Palette(image);
  const auto at = std::lower_bound(palette.begin(), palette.end(), transparent | 0xFF000000u);
  // For a colour the image does not contain, lower_bound would give the index of some other colour
  // or one past the end.
  EXPECT_TRUE(at != palette.end() && *at == (transparent | 0xFF000000u));
  // A graphic control extension before the image descriptor, which follows the 768-byte global table.
  QByteArray control("\x21\xF9\x04\x01\x00\x00", 6);
  control.append(char(at - palette.begin()));
  control.append('\0');
  // 6 bytes of signature and 7 of screen description come before the table of 256 * 3 bytes.
  gif.insert(13 + 768, control);
  return gif;
}

// Makes a file with a single image, either a PNG or an 8-bit bitmap with a transparency mask. The
// masked colour matters only for the bitmap.
QByteArray EncodeIcon(const QImage& source, int type, QRgb masked, bool png) {
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  QByteArray icon;
  if (png) {
    icon = Encode(image, "png");
  } else {
    const std::vector<QRgb> palette = Palette(image);
    EXPECT_LE(palette.size(), 256u);
    const int width = image.width();
    const int height = image.height();
    AppendLe32(icon, 40);
    AppendLe32(icon, quint32(width));
    // The height counts the colour rows and the mask rows together, so it is twice the picture's.
    AppendLe32(icon, quint32(2 * height));
    AppendLe16(icon, 1);
    AppendLe16(icon, 8);
    AppendLe32(icon, 0);
    AppendLe32(icon, 0);
    AppendLe32(icon, 0);
    AppendLe32(icon, 0);
    AppendLe32(icon, quint32(palette.size()));
    AppendLe32(icon, 0);
    for (const QRgb colour : palette) AppendLe32(icon, colour & 0x00FFFFFFu);
    // Both kinds of row are padded to four bytes: at a width of 33 the index row takes 36 bytes
    // and the mask row 8.
    const int row_bytes = (width + 3) / 4 * 4;
    const int mask_row_bytes = (width + 31) / 32 * 4;
    QByteArray mask;
    for (int y = height - 1; y >= 0; --y) {
      QByteArray row(row_bytes, '\0');
      QByteArray mask_row(mask_row_bytes, '\0');
      for (int x = 0; x < width; ++x) {
        const QRgb colour = image.pixel(x, y) | 0xFF000000u;
        row[x] = char(std::lower_bound(palette.begin(), palette.end(), colour) - palette.begin());
        // One bit a pixel, leftmost in the highest bit: x = 10 sets 0x20 in byte 1. A set bit
        // makes the pixel transparent.
        if (colour == (masked | 0xFF000000u)) mask_row[x / 8] = char(mask_row[x / 8] | (0x80 >> (x % 8)));
      }
      icon.append(row);
      mask.append(mask_row);
    }
    // The whole mask comes after all the colour rows, which is why it is collected separately.
    icon.append(mask);
  }
  QByteArray file;
  AppendLe16(file, 0);
  AppendLe16(file, quint32(type));
  AppendLe16(file, 1);
  // A size of 256 does not fit into a byte and wraps to 0, which is how the format writes 256.
  file.append(char(image.width() & 0xFF));
  file.append(char(image.height() & 0xFF));
  file.append(char(0));
  file.append(char(0));
  AppendLe16(file, type == 1 ? 1 : 3);   // planes, or the hot spot's x
  AppendLe16(file, type == 1 ? 8 : 4);   // bits, or the hot spot's y
  AppendLe32(file, quint32(icon.size()));
  // The image data starts right after the 6-byte file header and the single 16-byte directory
  // entry.
  AppendLe32(file, 22);
  file.append(icon);
  return file;
}

QImage TranslucentQuadrants(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // With an odd size the middle column and row go to the right and bottom quadrants: a width
      // of 5 has 2 columns on the left and 3 on the right.
      const bool left = x < width / 2;
      const bool top = y < height / 2;
      image.setPixel(x, y, top ? (left ? kTranslucentTopLeft : kTranslucentTopRight)
                               : (left ? kTranslucentBottomLeft : kTranslucentBottomRight));
    }
  }
  return image;
}

}  // namespace skyloom::testing
