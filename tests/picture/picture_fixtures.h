#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "picture/picture_loader.h"

namespace skyloom::testing {

// A load's outcome for a failure message: its reason, or "loaded".
inline std::string Describe(const picture::LoadResult& result) {
  return result.error ? result.error->reason.toStdString() : std::string("loaded");
}

// The four colours of a quadrant picture, chosen with distinct channels so that swaps and turns show.
inline constexpr QRgb kTopLeft = 0xFFC03020;
inline constexpr QRgb kTopRight = 0xFF20B040;
inline constexpr QRgb kBottomLeft = 0xFF3040C0;
inline constexpr QRgb kBottomRight = 0xFFD0C030;

// The colour of quadrant 'A' (top left), 'B' (top right), 'C' (bottom left) or 'D' (bottom right).
inline QRgb QuadrantColor(char letter) {
  switch (letter) {
    case 'A':
      return kTopLeft;
    case 'B':
      return kTopRight;
    case 'C':
      return kBottomLeft;
    default:
      return kBottomRight;
  }
}

// A picture in four flat quadrants split at width / 2 and height / 2.
[[nodiscard]] QImage QuadrantImage(int width, int height);

// A picture with a gentle gradient and soft waves, which a JPEG encoder reproduces closely.
[[nodiscard]] QImage SmoothPhoto(int width, int height);

// Every pixel a different pseudo-random colour.
[[nodiscard]] QImage NoiseImage(int width, int height, QImage::Format format = QImage::Format_RGB32);

// `image` encoded by Qt's writer for `format` ("png", "jpeg", ...) at `quality` (-1: the writer's default).
[[nodiscard]] QByteArray Encode(const QImage& image, const char* format, int quality = -1);

// A progressive JPEG of `image`.
[[nodiscard]] QByteArray EncodeProgressiveJpeg(const QImage& image);

// A GIF holding `frames`, all of the first frame's size, with at most 256 colours among them.
[[nodiscard]] QByteArray EncodeGif(const std::vector<QImage>& frames);

// A CMYK JPEG of `width` x `height` pixels, each ink running along its own gradient.
[[nodiscard]] QByteArray CmykJpeg(int width, int height);

// The TIFF block of EXIF data, as it follows "Exif\0\0" in a JPEG, recording only `orientation`.
[[nodiscard]] QByteArray ExifBlock(int orientation, bool big_endian);

// `jpeg` with an EXIF segment recording `orientation` inserted after its start-of-image marker.
[[nodiscard]] QByteArray WithExifOrientation(const QByteArray& jpeg, int orientation, bool big_endian);

// `jpeg` with its first start-of-frame segment claiming `width` x `height` pixels.
[[nodiscard]] QByteArray WithFrameSize(QByteArray jpeg, int width, int height);

// The header of a 24-bit BMP claiming `width` x `height` pixels, followed by a few bytes of pixels.
[[nodiscard]] QByteArray BmpHeaderOnly(int width, int height);

// An interlaced (Adam7) 8-bit RGB PNG of `image`, which Qt's writer cannot make.
[[nodiscard]] QByteArray EncodeInterlacedPng(const QImage& image);

// A temporary folder that writes fixture files.
class FixtureFolder {
 public:
  // Writes `bytes` to `name` inside the folder and returns the full path; fails the test on error.
  QString Write(const QString& name, const QByteArray& bytes);
  [[nodiscard]] QString Path(const QString& name) const { return folder_.filePath(name); }
  [[nodiscard]] QString Root() const { return folder_.path(); }

 private:
  QTemporaryDir folder_;
};

// Largest difference of any channel between two pixels.
[[nodiscard]] int ChannelDistance(QRgb a, QRgb b);

// How two pictures of one size differ: the largest channel difference of any pixel, and how many pixels
// differ at all. Pictures of different sizes differ by 256 everywhere.
struct PictureDistance {
  int largest = 0;
  int differing = 0;
};
[[nodiscard]] PictureDistance DistanceBetween(const QImage& a, const QImage& b);

}  // namespace skyloom::testing
