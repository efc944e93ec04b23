#pragma once

#include <QByteArray>
#include <QImage>

#include <array>
#include <cstdint>
#include <vector>

namespace skyloom::testing {

// How EncodeJpeg writes a picture.
struct JpegEncoding {
  int luma_horizontal = 2;  // the luma's sampling factors; chroma is sampled 1 x 1
  int luma_vertical = 2;
  bool progressive = false;  // the decoder library's standard progression of ten scans
  int restart_rows = 0;      // a restart marker every this many rows of MCUs; 0 for none
  int quality = 90;
  bool grey = false;  // one grey component instead of YCbCr
  bool arithmetic = false;  // arithmetic coding instead of Huffman codes
};

// `image` encoded as a YCbCr (or grey) JPEG through the libjpeg API.
[[nodiscard]] QByteArray EncodeJpeg(const QImage& image, const JpegEncoding& encoding);

// A `width` x `height` JPEG of one flat colour of stored ink values C, M, Y, K (Adobe's inverted inks),
// kept as CMYK or transformed to YCCK; quality 100 and no subsampling, so that the values come back.
[[nodiscard]] QByteArray FlatCmykJpeg(int width, int height, std::array<std::uint8_t, 4> inks, bool ycck);

// A `width` x `height` JPEG of stored ink values (Adobe's inverted inks) that each run along a gradient
// of their own, kept as CMYK or transformed to YCCK, at the encoder's default sampling for each.
[[nodiscard]] QByteArray GradientCmykJpeg(int width, int height, bool ycck);

// The pieces of the JPEG stream `jpeg` in order: the start-of-image marker, each marker segment (a scan's
// with its entropy-coded data), the end-of-image marker. Joined, they are the stream again.
[[nodiscard]] std::vector<QByteArray> JpegPieces(const QByteArray& jpeg);

// The marker of a piece of JpegPieces (0xDA for a scan).
[[nodiscard]] int PieceMarker(const QByteArray& piece);

// A 16 x 16 grey progressive JPEG of `scans` scans: its DC scan, the same scan again `scans` - 2 times,
// then one AC scan of every coefficient, all to their last bit. Each DC scan sets the same coefficients
// to the same values, so every stream decodes to the same picture.
[[nodiscard]] QByteArray JpegOfRepeatedScans(int scans);

}  // namespace skyloom::testing
