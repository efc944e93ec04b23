/*
 * Makes test pictures in memory, encodes them to bytes, writes those bytes to disk and measures
 * how far two pictures differ. The drawing functions depend on nothing but their arguments, so a
 * test can draw the same picture again to compare with what was read back. Some encoders go
 * through Qt, libjpeg-turbo or libpng, while the GIF, Exif and BMP bytes are laid out by hand. Two
 * functions patch a finished JPEG instead of encoding one. Failures are mostly reported through
 * non-fatal gtest checks, so a function still returns its bytes or path after one.
 */
#include "tests/picture/picture_fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QtEndian>

#include <gtest/gtest.h>
#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <map>

namespace skyloom::testing {

// Halves are split by integer division, so an odd size gives the extra column or row to the right
// or bottom: at width 5, columns 0 and 1 are left and 2 to 4 are right.
QImage QuadrantImage(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const bool left = x < width / 2;
      const bool top = y < height / 2;
      line[x] = top ? (left ? kTopLeft : kTopRight) : (left ? kBottomLeft : kBottomRight);
    }
  }
  return image;
}

// The factors keep each channel within a byte without clamping: red stays between 20 and 230,
// green between 35 and 205, blue between 50 and 200. Changing one means checking these bounds
// again, since qRgb keeps just the low 8 bits.
QImage SmoothPhoto(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const double u = double(x) / width;
      const double v = double(y) / height;
      const int red = int(40 + 170 * u + 20 * std::sin(9 * v));
      const int green = int(60 + 120 * v + 25 * std::sin(7 * u + 3 * v));
      const int blue = int(200 - 150 * u * v);
      line[x] = qRgb(red, green, blue);
    }
  }
  return image;
}

// The fixed seed makes the noise identical on each call. Pixels are written as whole QRgb values,
// so the format must be one with 32 bits per pixel.
QImage NoiseImage(int width, int height, QImage::Format format) {
  QImage image(width, height, format);
  std::uint32_t state = 12345;
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      // The low bits of such a generator repeat after short periods, so the upper 24 bits become
      // the colour, under an opaque alpha.
      line[x] = 0xFF000000u | (state >> 8);
    }
  }
  return image;
}

QByteArray Encode(const QImage& image, const char* format, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(quality);
  EXPECT_TRUE(writer.write(image)) << format << ": " << writer.errorString().toStdString();
  return bytes;
}

QByteArray EncodeProgressiveJpeg(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setProgressiveScanWrite(true);
  EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
  return bytes;
}

namespace {

// Writes LZW codes of a fixed width, least significant bit first, as GIF wants them.
class CodeWriter {
 public:
  // Codes queue up above the bits still waiting, and full bytes leave from the bottom. Putting 256
  // and then 5, both 9 bits wide, emits 0x00, keeps a single 1 bit, then emits 0x0B and keeps two
  // zero bits. Fewer than 8 bits remain after a call, so the accumulator has ample room for the
  // next code.
  void Put(unsigned code, int width) {
    accumulator_ |= std::uint64_t{code} << bits_;
    bits_ += width;
    while (bits_ >= 8) {
      bytes_.append(char(accumulator_ & 0xFF));
      accumulator_ >>= 8;
      bits_ -= 8;
    }
  }
  QByteArray Finish() {
    // The last partial byte goes out with zeros in its unused high bits.
    if (bits_ > 0) bytes_.append(char(accumulator_ & 0xFF));
    return bytes_;
  }

 private:
  std::uint64_t accumulator_ = 0;
  int bits_ = 0;
  QByteArray bytes_;
};

void AppendLe16(QByteArray& bytes, int value) {
  bytes.append(char(value & 0xFF));
  bytes.append(char((value >> 8) & 0xFF));
}

}  // namespace

// Needs at least one frame, and at most 256 colours over all frames together, because they share
// one global table. The first frame sets the size written for all, so the others should match it.
QByteArray EncodeGif(const std::vector<QImage>& frames) {
  std::map<QRgb, int> palette;
  for (const QImage& frame : frames) {
    for (int y = 0; y < frame.height(); ++y) {
      for (int x = 0; x < frame.width(); ++x) palette.emplace(frame.pixel(x, y) | 0xFF000000u, 0);
    }
  }
  EXPECT_LE(palette.size(), 256u);
  QByteArray table(768, '\0');
  int next_index = 0;
  // The map is walked in colour order, which gives each distinct colour its index and fills its
  // table entry in the same pass. Unused entries stay black.
  for (auto& [color, index] : palette) {
    index = next_index++;
    table[3 * index] = char(qRed(color));
    table[3 * index + 1] = char(qGreen(color));
    table[3 * index + 2] = char(qBlue(color));
  }
  const int width = frames.front().width();
  const int height = frames.front().height();
  QByteArray gif("GIF89a");
  AppendLe16(gif, width);
  AppendLe16(gif, height);
  gif.append(char(0xF7));  // a global table of 256 colours
  gif.append('\0');
  gif.append('\0');
  gif.append(table);
  for (const QImage& frame : frames) {
    gif.append(char(0x2C));
    AppendLe16(gif, 0);
    AppendLe16(gif, 0);
    AppendLe16(gif, width);
    AppendLe16(gif, height);
    gif.append('\0');
    gif.append(char(8));  // minimum code size
    // Only literal codes, with a clear code before the table would need 10-bit codes.
    constexpr unsigned kClear = 256;
    constexpr unsigned kEnd = 257;
    CodeWriter codes;
    int since_clear = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // A decoder adds a table entry for each literal after the first following a clear.
        // Starting at 258, 250 literals bring it to 507, still below the 512 at which codes would
        // widen to 10 bits.
        if (since_clear == 0) codes.Put(kClear, 9);
        codes.Put(unsigned(palette[frame.pixel(x, y) | 0xFF000000u]), 9);
        since_clear = (since_clear + 1) % 250;
      }
    }
    codes.Put(kEnd, 9);
    const QByteArray data = codes.Finish();
    // A data block states its length in one byte, hence pieces of at most 255 bytes. The zero byte
    // after the loop ends the frame's data.
    for (qsizetype start = 0; start < data.size(); start += 255) {
      const QByteArray block = data.mid(start, 255);
      gif.append(char(block.size()));
      gif.append(block);
    }
    gif.append('\0');
  }
  gif.append(char(0x3B));
  return gif;
}

QByteArray CmykJpeg(int width, int height) {
  std::vector<unsigned char> pixels(std::size_t(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* pixel = &pixels[(std::size_t(y) * width + x) * 4];
      pixel[0] = static_cast<unsigned char>(255 * x / width);
      pixel[1] = static_cast<unsigned char>(255 * y / height);
      pixel[2] = 128;
      pixel[3] = static_cast<unsigned char>(160 + 90 * x / width);
    }
  }
  tjhandle handle = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // With a null output pointer the library allocates the buffer itself, so it must be released
  // with tjFree, after the bytes have been copied out. The pitch of 0 means tightly packed rows.
  const int result = tjCompress2(handle, pixels.data(), width, 0, height, TJPF_CMYK, &jpeg, &size, TJSAMP_444, 95, 0);
  EXPECT_EQ(result, 0) << tjGetErrorStr2(handle);
  QByteArray bytes(reinterpret_cast<const char*>(jpeg), qsizetype(size));
  tjFree(jpeg);
  tjDestroy(handle);
  return bytes;
}

// The 26 bytes are an 8-byte header, a 2-byte entry count, one 12-byte entry and the 4-byte offset
// of the next directory.
QByteArray ExifBlock(int orientation, bool big_endian) {
  QByteArray tiff(26, '\0');
  auto* data = reinterpret_cast<uchar*>(tiff.data());
  const auto put16 = [&](int offset, quint16 value) {
    big_endian ? qToBigEndian(value, data + offset) : qToLittleEndian(value, data + offset);
  };
  const auto put32 = [&](int offset, quint32 value) {
    big_endian ? qToBigEndian(value, data + offset) : qToLittleEndian(value, data + offset);
  };
  data[0] = data[1] = big_endian ? 'M' : 'I';
  put16(2, 42);
  put32(4, 8);        // IFD0 right after the header
  put16(8, 1);        // one entry
  put16(10, 0x0112);  // orientation
  put16(12, 3);       // SHORT
  put32(14, 1);       // one value
  // A SHORT sits in the first two bytes of the 4-byte value field in either byte order. Writing it
  // with put32 would misplace it in a big-endian block.
  put16(18, quint16(orientation));
  put32(22, 0);  // no further IFD
  return tiff;
}

QByteArray WithExifOrientation(const QByteArray& jpeg, int orientation, bool big_endian) {
  const QByteArray tiff = ExifBlock(orientation, big_endian);
  QByteArray segment("\xFF\xE1", 2);
  // The segment length counts its own two bytes and the 6-byte Exif signature, but not the marker:
  // 2 + 6 + 26 = 34. It is big-endian whatever the order inside the block.
  const int length = 2 + 6 + int(tiff.size());
  segment.append(char(length >> 8));
  segment.append(char(length & 0xFF));
  segment.append(QByteArray("Exif\0\0", 6));
  segment.append(tiff);
  // The segment goes right behind the two-byte start-of-image marker, so the input must begin with
  // one.
  return jpeg.left(2) + segment + jpeg.mid(2);
}

// Changes just the size the header declares; the compressed data still describes the old picture.
// Each side has two bytes, so it can be at most 65535: a width of 300 is stored as 0x01, 0x2C.
QByteArray WithFrameSize(QByteArray jpeg, int width, int height) {
  for (qsizetype at = 2; at + 9 < jpeg.size(); ++at) {
    const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
    // Any start of frame, Huffman or arithmetic: C0 to CF but DHT (C4), JPG (C8) and DAC (CC).
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (static_cast<unsigned char>(jpeg[at]) == 0xFF && frame) {
      // Behind the marker come two length bytes and one precision byte, which puts the height at
      // offset 5 and the width, stored second, at 7.
      jpeg[at + 5] = char(height >> 8);
      jpeg[at + 6] = char(height & 0xFF);
      jpeg[at + 7] = char(width >> 8);
      jpeg[at + 8] = char(width & 0xFF);
      return jpeg;
    }
  }
  ADD_FAILURE() << "no start-of-frame segment";
  return jpeg;
}

namespace {

void AppendPngBytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

// Kept free of objects with destructors, since libpng leaves it by longjmp.
bool WriteInterlaced(png_structp png, png_infop info, const QImage& rgb, png_bytep* rows) {
  // setjmp returns 0 when first called. An error in any libpng call below jumps back here with a
  // nonzero value, which becomes the false result.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, png_uint_32(rgb.width()), png_uint_32(rgb.height()), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Handles all seven Adam7 passes itself, which is why it needs every row at once.
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

QByteArray EncodeInterlacedPng(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  std::vector<png_bytep> rows;
  // Rows are addressed one by one because QImage pads scan lines to 4 bytes. The pointers lead
  // into rgb, which must stay alive and unchanged until writing ends.
  for (int y = 0; y < rgb.height(); ++y) rows.push_back(const_cast<png_bytep>(rgb.constScanLine(y)));
  QByteArray bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &bytes, AppendPngBytes, nullptr);
  EXPECT_TRUE(WriteInterlaced(png, info, rgb, rows.data()));
  png_destroy_write_struct(&png, &info);
  return bytes;
}

QByteArray BmpHeaderOnly(int width, int height) {
  // 54 bytes of headers and 16 zero bytes of pixel data, whatever size is declared. The file size
  // field holds the true 70 bytes.
  QByteArray bmp(54 + 16, '\0');
  auto* data = reinterpret_cast<uchar*>(bmp.data());
  data[0] = 'B';
  data[1] = 'M';
  qToLittleEndian(quint32(bmp.size()), data + 2);
  qToLittleEndian(quint32(54), data + 10);
  qToLittleEndian(quint32(40), data + 14);
  qToLittleEndian(qint32(width), data + 18);
  qToLittleEndian(qint32(height), data + 22);
  qToLittleEndian(quint16(1), data + 26);
  qToLittleEndian(quint16(24), data + 28);
  return bmp;
}

QString FixtureFolder::Write(const QString& name, const QByteArray& bytes) {
  EXPECT_TRUE(folder_.isValid());
  const QString path = folder_.filePath(name);
  // The name may contain subfolders, which are created before the file is opened.
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << file.errorString().toStdString();
  EXPECT_EQ(file.write(bytes), bytes.size()) << file.errorString().toStdString();
  EXPECT_TRUE(file.flush());
  return path;
}

// The largest difference among red, green and blue; alpha is ignored.
int ChannelDistance(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

PictureDistance DistanceBetween(const QImage& a, const QImage& b) {
  // 256 is one more than any real channel distance, so pictures of different sizes, or two null
  // ones, exceed every tolerance up to 255.
  if (a.size() != b.size() || a.isNull()) return {256, std::max(a.width() * a.height(), b.width() * b.height())};
  PictureDistance distance;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const int channels = ChannelDistance(a.pixel(x, y), b.pixel(x, y));
      distance.largest = std::max(distance.largest, channels);
      distance.differing += channels > 0 ? 1 : 0;
    }
  }
  return distance;
}

}  // namespace skyloom::testing
