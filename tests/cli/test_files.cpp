/*
 * Makes test pictures from formulas and saves them to disk. The partly black and the translucent
 * picture both start from the waves picture and then repaint regions of it, so the three share the
 * same colours elsewhere.
 */
#include "tests/cli/test_files.h"

#include <QImageWriter>

#include <cmath>

#include <gtest/gtest.h>


namespace skyloom::testing {

// The noise restarts from the same seed on each call, so equal sizes give equal pictures. Red
// stays within 36 to 244, green within 26 to 214 and blue within 46 to 214, so no channel needs
// clamping.
QImage WavesPicture(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  std::uint32_t noise = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      // Takes the upper bits, as the low bits of such a generator repeat after short cycles. The
      // result runs from -4 to 4.
      const int jitter = static_cast<int>((noise >> 16) % 9) - 4;
      const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
      const int r = 40 + static_cast<int>(100 * (1 + std::sin(7 * u + 2 * v))) + jitter;
      const int g = 30 + static_cast<int>(90 * (1 + std::cos(5 * v - 3 * u))) + jitter;
      const int b = 50 + static_cast<int>(80 * (1 + std::sin(4 * (u + v)))) + jitter;
      image.setPixel(x, y, qRgb(r, g, b));
    }
  }
  return image;
}

QImage PartlyBlackPicture(int width, int height) {
  QImage image = WavesPicture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Black wins where the two regions meet in the bottom left corner.
      if (x < width / 3) image.setPixel(x, y, qRgb(0, 0, 0));
      else if (y >= height * 7 / 8) image.setPixel(x, y, qRgb(1, 2, 3));
    }
  }
  return image;
}

QImage TranslucentPicture(int width, int height) {
  QImage image = WavesPicture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const QRgb pixel = image.pixel(x, y);
      if (x > width / 3 && x < 2 * width / 3 && y > height / 3 && y < 2 * height / 3) {
        // The colour stays in the pixel under alpha 0, because this format does not premultiply.
        image.setPixel(x, y, qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), 0));
      } else if (y < height / 4) {
        image.setPixel(x, y, qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), 128));
      }
    }
  }
  return image;
}

void SavePicture(const QImage& image, const QString& path, const char* format, int quality) {
  QImageWriter writer(path, format);
  if (quality >= 0) writer.setQuality(quality);
  // On failure this returns from SavePicture only; the calling test goes on.
  ASSERT_TRUE(writer.write(image)) << path.toStdString() << ": " << writer.errorString().toStdString();
}

QByteArray ToByteArray(const std::vector<std::byte>& bytes) {
  // This constructor copies the bytes, so the result may outlive the vector.
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

}  // namespace skyloom::testing
