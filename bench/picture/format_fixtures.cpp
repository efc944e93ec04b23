/*
 * Encodes generated pictures into one file per format and returns the table that describes them.
 * WriteFormatFixtures walks that table, leaves existing files as they are and picks an encoder by
 * file name; the encoders hand back bytes in memory and WriteFile puts them on disk. Pictures and
 * shapes come from fixed seeds, so a later run asks for the same content. A failed write, or a
 * failed encode in WithQtsWriter, ends the process with status 1 instead of returning.
 */
#include "bench/picture/format_fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

#include <cstdio>
#include <cstdlib>

#include "tests/support/format_encoders.h"
#include "tests/support/heif_grid_writer.h"

namespace skyloom::bench {
namespace {

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // QFile buffers what it is given, so a full disk may show only at flush(); without that call the
  // destructor would close the file and the error would go unnoticed.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
    std::fprintf(stderr, "bench_picture: cannot write %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
    std::exit(1);
  }
}

QByteArray WithQtsWriter(const QImage& image, const char* format, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  QImageWriter writer(&buffer, format);
  writer.setQuality(quality);
  if (!buffer.open(QIODevice::WriteOnly) || !writer.write(image)) {
    std::fprintf(stderr, "bench_picture: cannot encode %s: %s\n", format, qPrintable(writer.errorString()));
    std::exit(1);
  }
  return bytes;
}

QByteArray Drawing(int shapes) {
  QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 4000 3000'>"
                   "<rect width='4000' height='3000' fill='#203040'/>";
  // A linear congruential generator that wraps modulo 2^32. The low 8 bits, the least random ones,
  // are dropped, which leaves 24 bits: just enough for the colour's range of 0x1000000. The first
  // step gives state 87628868, shifted to 342300, so the first circle has cx = 2300.
  std::uint32_t state = 12345;
  const auto next = [&state](std::uint32_t range) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % range;
  };
  for (int shape = 0; shape < shapes; ++shape) {
    svg += QStringLiteral("<circle cx='%1' cy='%2' r='%3' fill='#%4' fill-opacity='0.7'/>")
               .arg(next(4000))
               .arg(next(3000))
               .arg(5 + next(200))
               .arg(next(0x1000000), 6, 16, QLatin1Char('0'))
               .toUtf8();
  }
  return svg + "</svg>";
}

}  // namespace

std::vector<PhotoFixture> WriteFormatFixtures(const QString& folder) {
  std::vector<PhotoFixture> fixtures = {
      {QStringLiteral("photo12.heic"), 4000, 3000, {}},      {QStringLiteral("photo12.avif"), 4000, 3000, {}},
      {QStringLiteral("photo12.jxl"), 4000, 3000, {}},       {QStringLiteral("photo12.dng"), 4000, 3000, {}},
      {QStringLiteral("photo12-sensor.dng"), 4000, 3000, {}}, {QStringLiteral("drawing.svg"), 4000, 3000, {}},
      {QStringLiteral("phone12.heic"), 4032, 3024, {}},
      {QStringLiteral("photo12.webp"), 4000, 3000, {}},      {QStringLiteral("photo12-lossless.webp"), 4000, 3000, {}},
  };
  QImage photo;
  for (PhotoFixture& fixture : fixtures) {
    fixture.path = QDir(folder).filePath(fixture.name);
    // Only existence is checked, not content: after a change to an encoder setting or to Drawing,
    // delete the old files to have them written anew.
    if (QFileInfo::exists(fixture.path)) continue;
    using testing::Compression;
    const QString& name = fixture.name;
    // Exact names are tested before their suffix: this one also ends in .heic, and photo12.dng
    // below also ends in .dng.
    if (name == QLatin1String("phone12.heic")) {
      // As phones write it: 8 x 6 tiles of 512 x 512, the last column and row cut by the output size.
      WriteFile(fixture.path, testing::EncodeHeifGrid(PhotoLikeImage(4032, 3024, 20240601u + 4032u), QSize(512, 512),
                                                      testing::HeifCodec::kHevc, Compression::kLossy, 80));
      continue;
    }
    // Made at the first file that needs it and then shared, so a run that finds its files in place
    // generates no photo.
    if (photo.isNull()) photo = PhotoLikeImage(4000, 3000, 20240601u + 4000u);
    if (name.endsWith(QLatin1String(".heic"))) {
      WriteFile(fixture.path, testing::EncodeHeif(photo, testing::HeifCodec::kHevc, Compression::kLossy, 1, 80));
    } else if (name.endsWith(QLatin1String(".avif"))) {
      WriteFile(fixture.path, testing::EncodeHeif(photo, testing::HeifCodec::kAv1, Compression::kLossy, 1, 80));
    } else if (name.endsWith(QLatin1String(".jxl"))) {
      WriteFile(fixture.path, testing::EncodeJxl(photo, Compression::kLossy, 1, testing::JxlPasses::kSingle, 1.0f, 7));
    } else if (name == QLatin1String("photo12.dng")) {
      WriteFile(fixture.path, testing::MakeDng(photo, 1, photo.scaled(1600, 1200, Qt::IgnoreAspectRatio,
                                                                      Qt::SmoothTransformation),
                                               testing::DngSensor::kColourFilter));
    } else if (name.endsWith(QLatin1String(".webp"))) {
      // Qt's writer is libwebp's encoder at its default effort; at quality 100 it writes a lossless picture.
      WriteFile(fixture.path, WithQtsWriter(photo, "webp", name.contains(QLatin1String("lossless")) ? 100 : 90));
    } else if (name.endsWith(QLatin1String(".dng"))) {
      WriteFile(fixture.path, testing::MakeDng(photo, 1, QImage(), testing::DngSensor::kColourFilter));
    } else {
      // Any name not matched above ends up here as SVG text, so a fixture in a new format needs
      // its own branch.
      WriteFile(fixture.path, Drawing(4000));
    }
  }
  return fixtures;
}

}  // namespace skyloom::bench
