/*
 * Builds JPEG streams in memory with libjpeg and takes them apart again for the tests. The
 * encoding functions set up the library's compression state, then hand it pixel rows that end up
 * in one returned byte array. Settings go in a fixed order: size and input colour first, the
 * library's defaults from those, then the overrides, because the defaults would overwrite earlier
 * choices. The repeated-scan stream is made by splitting an encoded picture into its marker pieces
 * and joining them with one piece multiplied.
 */
#include "tests/picture/formats/jpeg/jpeg_fixtures.h"

// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>
#include <jpeglib.h>

#include <gtest/gtest.h>

#include <vector>

namespace skyloom::testing {
namespace {

// The library keeps the addresses of `errors`, `output` and `size`, so an object must stay where
// it was constructed.
struct Compressor {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  unsigned char* output = nullptr;
  unsigned long size = 0;
  Compressor() {
    // The error handler must be in place before the create call, which may already report through
    // it. The standard one exits the process on a fatal error.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &output, &size);
  }
  ~Compressor() {
    jpeg_destroy_compress(&info);
    // The library allocates the memory destination's buffer but leaves freeing it to the caller;
    // destroying the compressor does not release it.
    std::free(output);
  }
  QByteArray Write(const unsigned char* pixels, int bytes_per_line) {
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
      // Rows are found by the stride, not the width: QImage pads lines to 4 bytes, so 333 RGB
      // pixels take 999 bytes but start 1000 apart.
      auto* row = const_cast<JSAMPROW>(pixels + std::size_t(info.next_scanline) * std::size_t(bytes_per_line));
      jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // `output` and `size` are final only after the finish call. The array copies the bytes, so it
    // outlives the buffer.
    return {reinterpret_cast<const char*>(output), qsizetype(size)};
  }
};

}  // namespace

QByteArray EncodeJpeg(const QImage& image, const JpegEncoding& encoding) {
  const QImage pixels = image.convertToFormat(encoding.grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
  Compressor compressor;
  jpeg_compress_struct& info = compressor.info;
  info.image_width = JDIMENSION(pixels.width());
  info.image_height = JDIMENSION(pixels.height());
  info.input_components = encoding.grey ? 1 : 3;
  info.in_color_space = encoding.grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, encoding.quality, TRUE);
  if (!encoding.grey) {
    info.comp_info[0].h_samp_factor = encoding.luma_horizontal;
    info.comp_info[0].v_samp_factor = encoding.luma_vertical;
  }
  info.restart_in_rows = encoding.restart_rows;
  // The script is chosen from the component count and colour space, so this must follow the
  // defaults.
  if (encoding.progressive) jpeg_simple_progression(&info);
  info.arith_code = encoding.arithmetic ? TRUE : FALSE;
  return compressor.Write(pixels.constBits(), int(pixels.bytesPerLine()));
}

namespace {

QByteArray InkJpeg(int width, int height, const std::vector<unsigned char>& pixels, bool ycck, int quality,
                   bool whole_samples) {
  Compressor compressor;
  jpeg_compress_struct& info = compressor.info;
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&info);
  // This call also resets the sampling factors, subsampling the chroma for YCCK, so the override
  // below has to come after it.
  jpeg_set_colorspace(&info, ycck ? JCS_YCCK : JCS_CMYK);
  jpeg_set_quality(&info, quality, TRUE);
  if (whole_samples) {
    for (int component = 0; component < 4; ++component) {
      info.comp_info[component].h_samp_factor = 1;
      info.comp_info[component].v_samp_factor = 1;
    }
  }
  return compressor.Write(pixels.data(), width * 4);
}

}  // namespace

QByteArray GradientCmykJpeg(int width, int height, bool ycck) {
  std::vector<unsigned char> pixels(std::size_t(width) * std::size_t(height) * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* pixel = &pixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
      pixel[0] = static_cast<unsigned char>(255 * x / width);
      pixel[1] = static_cast<unsigned char>(255 * y / height);
      pixel[2] = static_cast<unsigned char>((x ^ y) & 0xFF);
      // Black stays between 120 and 254, so the other inks always show: at 1300 x 1000 the last
      // pixel gives 120 + 135 * 2298 / 2300 = 254.
      pixel[3] = static_cast<unsigned char>(120 + 135 * (x + y) / (width + height));
    }
  }
  return InkJpeg(width, height, pixels, ycck, 90, false);
}

QByteArray FlatCmykJpeg(int width, int height, std::array<std::uint8_t, 4> inks, bool ycck) {
  std::vector<unsigned char> pixels;
  for (int index = 0; index < width * height; ++index) pixels.insert(pixels.end(), inks.begin(), inks.end());
  return InkJpeg(width, height, pixels, ycck, 100, true);
}

std::vector<QByteArray> JpegPieces(const QByteArray& jpeg) {
  const auto byte = [&jpeg](qsizetype at) { return static_cast<unsigned char>(jpeg[at]); };
  std::vector<QByteArray> pieces{jpeg.left(2)};
  qsizetype at = 2;
  while (at + 1 < jpeg.size()) {
    const int marker = byte(at + 1);
    if (marker == 0xD9) {
      pieces.push_back(jpeg.mid(at, 2));
      break;
    }
    // The big-endian length counts its own two bytes but not the marker: a stated 11 makes a piece
    // of 13 bytes.
    qsizetype end = at + 2 + (qsizetype{byte(at + 2)} << 8 | byte(at + 3));
    if (marker == 0xDA) {
      // The data runs to the next marker that is neither a stuffed zero nor a restart.
      while (end + 1 < jpeg.size() &&
             !(byte(end) == 0xFF && byte(end + 1) != 0x00 && (byte(end + 1) < 0xD0 || byte(end + 1) > 0xD7))) {
        ++end;
      }
    }
    pieces.push_back(jpeg.mid(at, end - at));
    at = end;
  }
  return pieces;
}

int PieceMarker(const QByteArray& piece) { return static_cast<unsigned char>(piece[1]); }

QByteArray JpegOfRepeatedScans(int scans) {
  QImage grey(16, 16, QImage::Format_Grayscale8);
  for (int y = 0; y < 16; ++y) {
    // Values wrap at 256: x = y = 15 gives 300, stored as 44.
    for (int x = 0; x < 16; ++x) grey.scanLine(y)[x] = static_cast<uchar>(x * 13 + y * 7);
  }
  Compressor compressor;
  jpeg_compress_struct& info = compressor.info;
  info.image_width = 16;
  info.image_height = 16;
  info.input_components = 1;
  info.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  // A DC scan and an AC scan, each to the last bit, so that a DC scan repeated is as its first.
  static const jpeg_scan_info kScript[2] = {{1, {0, 0, 0, 0}, 0, 0, 0, 0}, {1, {0, 0, 0, 0}, 1, 63, 0, 0}};
  info.scan_info = kScript;
  info.num_scans = 2;
  const std::vector<QByteArray> pieces = JpegPieces(compressor.Write(grey.constBits(), int(grey.bytesPerLine())));
  QByteArray jpeg;
  bool dc_scan_done = false;
  for (const QByteArray& piece : pieces) {
    const bool dc_scan = PieceMarker(piece) == 0xDA && !dc_scan_done;
    // `scans` must be at least 2. For 500, the DC piece appears 499 times and the AC scan makes
    // the last one; the copies use the tables already defined before the first.
    jpeg += dc_scan ? piece.repeated(scans - 1) : piece;
    dc_scan_done = dc_scan_done || dc_scan;
  }
  return jpeg;
}

}  // namespace skyloom::testing
