/*
 * Generates photo-like pictures from layered noise and stores them as JPEG and PNG files for the
 * benchmark. One seeded generator feeds the noise grids and then the grain of each pixel, so a
 * given size and seed reproduce the same pixels as long as the order of draws stays the same. The
 * writer loop renders, encodes in memory and saves only files that are missing, reading the
 * encoding from the file name. Errors end the process through Fail, so the helpers return only
 * usable results.
 */
#include "bench/picture/photo_fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace skyloom::bench {
namespace {

// A xorshift generator, whose state must not be zero or it would yield zeros for good. Setting the
// lowest bit ensures this, at the price that seeds 4 and 5 give the same sequence.
class Random {
 public:
  explicit Random(std::uint32_t seed) : state_(seed | 1u) {}
  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // Keeps the top 24 bits, which a float holds exactly, so the result is at least 0 and always
  // below 1.
  float Unit() { return float(Next() >> 8) / float(1u << 24); }

 private:
  std::uint32_t state_;
};

// Values on a grid of `cell` pixels, interpolated in between.
class ValueNoise {
 public:
  ValueNoise(int width, int height, int cell, Random& random)
      : cell_(cell), columns_(width / cell + 2), values_(std::size_t(columns_) * (height / cell + 2)) {
    for (float& value : values_) value = random.Unit() * 2 - 1;
  }
  // Blends the four surrounding grid values, first along x and then along y. With cell 48, x = 60
  // lies in column 1 with u = 12 / 48 = 0.25. Coordinates must lie inside the picture, as there is
  // no bounds check.
  [[nodiscard]] float At(int x, int y) const {
    const int column = x / cell_;
    const int row = y / cell_;
    const float u = float(x % cell_) / float(cell_);
    const float v = float(y % cell_) / float(cell_);
    const float* top = &values_[std::size_t(row) * columns_ + column];
    const float* bottom = top + columns_;
    const float upper = top[0] + (top[1] - top[0]) * u;
    const float lower = bottom[0] + (bottom[1] - bottom[0]) * u;
    return upper + (lower - upper) * v;
  }

 private:
  int cell_;
  int columns_;
  std::vector<float> values_;
};

int Clamp(float value) { return std::clamp(int(value), 0, 255); }

void Fail(const QString& message) {
  std::fprintf(stderr, "bench_picture: %s\n", qPrintable(message));
  std::exit(1);
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  // QSaveFile puts the data under the final name only on commit. An interrupted run therefore
  // leaves no partial file for the existence check in WritePhotoFixtures to accept.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    Fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
  }
}

QByteArray CameraJpeg(const QImage& image, int subsampling, int flags) {
  tjhandle handle = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // Format_RGB32 stores each pixel as a 32-bit word in host order, so its bytes run B, G, R, X on
  // little-endian machines and X, R, G, B on big-endian ones.
  const int pixel_format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRX : TJPF_XRGB;
  if (handle == nullptr || tjCompress2(handle, image.constBits(), image.width(), int(image.bytesPerLine()),
                                       image.height(), pixel_format, &jpeg, &size, subsampling, 90, flags) != 0) {
    Fail(QStringLiteral("cannot encode a JPEG: %1").arg(QString::fromUtf8(tjGetErrorStr2(handle))));
  }
  // The byte array takes its own copy, so TurboJPEG's buffer can be freed right after.
  QByteArray bytes(reinterpret_cast<const char*>(jpeg), qsizetype(size));
  tjFree(jpeg);
  tjDestroy(handle);
  return bytes;
}

QByteArray Png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(image)) Fail(QStringLiteral("cannot encode a PNG: %1").arg(writer.errorString()));
  return bytes;
}

}  // namespace

QImage PhotoLikeImage(int width, int height, std::uint32_t seed) {
  Random random(seed);
  // These four grids draw from the generator in turn, so reordering them or changing a cell size
  // changes the whole picture. Larger cells give slow changes of light, smaller ones fine texture.
  const ValueNoise broad(width, height, 400, random);
  const ValueNoise middle(width, height, 48, random);
  const ValueNoise fine(width, height, 6, random);
  const ValueNoise shapes(width, height, 160, random);
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    const float sky = 1.0f - float(y) / float(height);
    for (int x = 0; x < width; ++x) {
      const float light = 90 + 70 * sky + 45 * broad.At(x, y);
      const float texture = 28 * middle.At(x, y) + 16 * fine.At(x, y);
      // Where the shape noise crosses a level an object with a sharp outline begins.
      const float object = shapes.At(x, y) > 0.35f ? 45.0f : 0.0f;
      // The cast to int comes before the subtraction, since unsigned arithmetic would wrap below
      // zero. Grain runs from -6 to 6 and is shared by the three channels, so it varies brightness
      // more than hue.
      const float grain = float(int(random.Next() % 13) - 6);
      // Objects raise red and lower blue, which gives their outlines a colour edge too. With light
      // 160, sky 1, object 45 and no texture or grain, the pixel is about 205, 144, 127.
      line[x] = qRgb(Clamp(light + texture + object + grain), Clamp(light * 0.9f + texture * 0.8f + grain),
                     Clamp(light * 0.7f + 60 * sky - object + texture * 0.6f + grain));
    }
  }
  return image;
}

std::vector<PhotoFixture> WritePhotoFixtures(const QString& folder) {
  std::vector<PhotoFixture> fixtures = {
      {QStringLiteral("photo24.jpg"), 6000, 4000, {}},
      {QStringLiteral("photo12.jpg"), 4000, 3000, {}},
      {QStringLiteral("photo12.png"), 4000, 3000, {}},
      {QStringLiteral("photo24-progressive-420.jpg"), 6000, 4000, {}},
      {QStringLiteral("photo24-progressive-444.jpg"), 6000, 4000, {}},
  };
  if (!QDir().mkpath(folder)) Fail(QStringLiteral("cannot make the folder %1").arg(folder));
  for (PhotoFixture& fixture : fixtures) {
    fixture.path = QDir(folder).filePath(fixture.name);
    if (QFileInfo::exists(fixture.path)) continue;
    // The seed depends on the width alone, so files of equal size show the same picture and differ
    // only in encoding.
    const QImage image = PhotoLikeImage(fixture.width, fixture.height, 20240601u + std::uint32_t(fixture.width));
    const bool progressive = fixture.name.contains(QLatin1String("progressive"));
    const int subsampling = fixture.name.contains(QLatin1String("444")) ? TJSAMP_444 : TJSAMP_420;
    WriteFile(fixture.path, fixture.name.endsWith(QLatin1String(".png"))
                                ? Png(image)
                                : CameraJpeg(image, subsampling, progressive ? TJFLAG_PROGRESSIVE : 0));
  }
  return fixtures;
}

}  // namespace skyloom::bench
