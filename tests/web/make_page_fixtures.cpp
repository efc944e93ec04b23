// Writes the pictures the page's tests load, and beside each one the picture area the desktop's loader
// makes of it (NAME.area: 640 x 480 pixels of red, green, blue and alpha bytes, as a canvas reads
// them), so that the page's pixels can be compared before anything is sampled.
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <cstdio>
#include <functional>
#include <vector>

#include "picture/picture_loader.h"
#include "picture/formats/qimage_edge.h"
#include "tests/cli/test_files.h"
#include "tests/picture/fixtures/picture_fixtures.h"

namespace {

using skyloom::testing::WavesPicture;

QByteArray Encoded(const QImage& image, const char* format, int quality = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (quality >= 0) writer.setQuality(quality);
  if (!writer.write(image)) std::fprintf(stderr, "cannot encode %s: %s\n", format, qPrintable(writer.errorString()));
  return bytes;
}

QImage Opaque(QImage image) { return image.convertToFormat(QImage::Format_RGB32); }

// At most 256 colours, as a GIF holds them.
QImage Paletted(const QImage& image) {
  return image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither)
      .convertToFormat(QImage::Format_RGB32);
}

// A PNG whose header states `width` x `height` pixels, followed by a token of image data.
QByteArray PngClaiming(quint32 width, quint32 height) {
  QByteArray png = Encoded(Opaque(WavesPicture(8, 8)), "png");
  for (int k = 0; k < 4; ++k) {
    png[16 + k] = char((width >> (24 - 8 * k)) & 0xFF);
    png[20 + k] = char((height >> (24 - 8 * k)) & 0xFF);
  }
  return png;
}

struct Fixture {
  const char* name;
  std::function<QByteArray()> bytes;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_page_fixtures FOLDER\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const std::vector<Fixture> fixtures = {
      {"waves640.png", [] { return Encoded(Opaque(WavesPicture(640, 480)), "png"); }},
      {"waves640.jpg", [] { return Encoded(Opaque(WavesPicture(640, 480)), "jpg", 90); }},
      {"waves640.bmp", [] { return Encoded(Opaque(WavesPicture(640, 480)), "bmp"); }},
      {"waves640.gif", [] { return skyloom::testing::EncodeGif({Paletted(WavesPicture(640, 480))}); }},
      {"partly-black640.png", [] { return Encoded(Opaque(skyloom::testing::PartlyBlackPicture(640, 480)), "png"); }},
      {"translucent640.png", [] { return Encoded(skyloom::testing::TranslucentPicture(640, 480), "png"); }},
      // Stored turned a quarter: upright it fills the area.
      {"turned480x640.jpg",
       [] { return skyloom::testing::WithExifOrientation(Encoded(Opaque(WavesPicture(480, 640)), "jpg", 90), 6, false); }},
      {"waves320.png", [] { return Encoded(Opaque(WavesPicture(320, 240)), "png"); }},
      {"waves1000.png", [] { return Encoded(Opaque(WavesPicture(1000, 750)), "png"); }},
      {"waves320.jpg", [] { return Encoded(Opaque(WavesPicture(320, 240)), "jpg", 90); }},
      {"photo4000x3000.jpg", [] { return Encoded(Opaque(WavesPicture(4000, 3000)), "jpg", 90); }},
      {"cut640.png", [] {
         const QByteArray whole = Encoded(Opaque(WavesPicture(640, 480)), "png");
         return whole.left(whole.size() / 2);
       }},
      {"huge.png", [] { return PngClaiming(60000, 60000); }},
      {"notes.png", [] { return QByteArray("These are notes, not a picture.\n"); }},
  };
  for (const Fixture& fixture : fixtures) {
    const QString path = folder + QLatin1Char('/') + QLatin1String(fixture.name);
    const QByteArray bytes = fixture.bytes();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return 1;
    }
    file.close();
    const skyloom::picture::LoadResult loaded = skyloom::picture::LoadPicture(path);
    if (!loaded.IsLoaded()) continue;
    const QImage area = ImageOf(loaded.picture).convertToFormat(QImage::Format_RGBA8888);
    QFile out(path + QStringLiteral(".area"));
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(reinterpret_cast<const char*>(area.constBits()), area.sizeInBytes()) != area.sizeInBytes()) {
      std::fprintf(stderr, "cannot write %s.area\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
