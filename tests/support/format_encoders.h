#pragma once

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <vector>

namespace skyloom::testing {

// Pictures in the formats the loader reads through libheif, libjxl and LibRaw, made by those libraries
// (or, for camera files, written byte by byte) so that the tests need no files of their own.

enum class HeifCodec { kHevc, kAv1 };
enum class Compression { kLossless, kLossy };

// `image` as a HEIC (HEVC) or AVIF (AV1) file whose picture is to be shown turned as EXIF `orientation`
// (1 to 8) says, which libheif records as rotation and mirror transforms; with its alpha channel when the
// image has one. Lossless pictures keep every pixel exactly; `quality` is for lossy ones.
[[nodiscard]] QByteArray EncodeHeif(const QImage& image, HeifCodec codec, Compression compression,
                                    int orientation = 1, int quality = 90);

// The samples of a picture stored as they are, for HEIC and AVIF files of any depth: its left half holds
// `left` and its right half `right`, each red, green, blue (or grey alone) and, when there is a fourth,
// straight alpha, at `bits` bits (8, 10 or 12). Written losslessly, RGB as itself (no conversion to luma
// and chroma) and grey as luma, with the range the colour profile states.
struct HeifSamples {
  int bits = 8;
  bool grey = false;
  bool full_range = true;
  std::vector<std::uint16_t> left;
  std::vector<std::uint16_t> right;
  int width = 64;
  int height = 48;
};
[[nodiscard]] QByteArray EncodeHeifSamples(const HeifSamples& samples, HeifCodec codec);

// A picture coded as luma and chroma, as cameras and phones code theirs: the colours of `image` turned into
// luma and chroma by the matrix (ITU-T H.273: 6 BT.601, 1 BT.709, 9 BT.2020; 0 keeps G, B and R), in full or
// limited range, at `bits` bits (8, 10 or 12), chroma averaged over the pixels each sample stands for, or
// luma alone for grey; lossily coded at `quality`, its colour profile stating the matrix and the range, and
// the image's alpha, when it has one, as its alpha picture. Shown turned as EXIF `orientation` says.
enum class HeifChroma { kGrey, k420, k422, k444 };
struct HeifPicture {
  HeifCodec codec = HeifCodec::kHevc;
  HeifChroma chroma = HeifChroma::k420;
  int bits = 8;
  int matrix = 6;
  bool full_range = true;
  int quality = 60;
  int orientation = 1;
};
[[nodiscard]] QByteArray EncodeHeifPicture(const QImage& image, const HeifPicture& coding);

enum class JxlPasses { kSingle, kProgressive };

// `image` as a JPEG XL file with EXIF `orientation`, with its alpha channel when the image has one.
// kLossy uses `distance` (1 is visually lossless); kProgressive stores lossy pictures in several passes of
// growing detail, as cjxl -p does.
[[nodiscard]] QByteArray EncodeJxl(const QImage& image, Compression compression, int orientation = 1,
                                   JxlPasses passes = JxlPasses::kSingle, float distance = 1.0f, int effort = 7);

// How a camera file stores its sensor data: three linear samples a pixel, or one behind a colour filter
// with red, green / green, blue in each 2 x 2 block, as most cameras record it.
enum class DngSensor { kLinearRgb, kColourFilter };

// A camera file in the DNG form: little-endian TIFF, the main picture `image` as linear 16-bit sensor data
// (white 0xFFFF, colours in sRGB's primaries, neutral white balance), EXIF `orientation`, and, when
// `preview` is not null, an embedded baseline JPEG preview in the first directory as cameras store one.
[[nodiscard]] QByteArray MakeDng(const QImage& image, int orientation = 1, const QImage& preview = QImage(),
                                 DngSensor sensor = DngSensor::kLinearRgb);

}  // namespace skyloom::testing
