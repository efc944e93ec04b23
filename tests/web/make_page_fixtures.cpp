// Writes the pictures the page's tests load, and beside each one the picture area the desktop's loader
// makes of it (NAME.area: 640 x 480 pixels of red, green, blue and alpha bytes, as a canvas reads
// them), so that the page's pixels can be compared before anything is sampled.
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <zlib.h>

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

// `png` with an eXIf chunk of orientation `orientation` right after its header chunk.
QByteArray WithPngExif(const QByteArray& png, int orientation) {
  const QByteArray exif = skyloom::testing::ExifBlock(orientation, false);
  QByteArray chunk;
  for (int k = 0; k < 4; ++k) chunk.append(char((quint32(exif.size()) >> (24 - 8 * k)) & 0xFF));
  const QByteArray typed = QByteArray("eXIf") + exif;
  chunk.append(typed);
  const auto crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size())));
  for (int k = 0; k < 4; ++k) chunk.append(char((crc >> (24 - 8 * k)) & 0xFF));
  // The signature (8 bytes) and the header chunk (25) come first.
  return png.left(33) + chunk + png.mid(33);
}

// `jpeg` with `bytes` written over its first scan's data from `offset` on.
QByteArray WithScanBytes(QByteArray jpeg, int offset, const QByteArray& bytes) {
  const qsizetype scan = jpeg.indexOf("\xFF\xDA");
  const int header = (static_cast<unsigned char>(jpeg[scan + 2]) << 8) | static_cast<unsigned char>(jpeg[scan + 3]);
  return jpeg.replace(scan + 2 + header + offset, bytes.size(), bytes);
}

// `jpeg` whose frame states `bits` bits a sample.
QByteArray WithPrecision(QByteArray jpeg, int bits) {
  jpeg[jpeg.indexOf("\xFF\xC0") + 4] = char(bits);
  return jpeg;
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
      // Stretched: grown, shrunk, and each direction its own way.
      {"waves320.png", [] { return Encoded(Opaque(WavesPicture(320, 240)), "png"); }},
      {"waves1000.png", [] { return Encoded(Opaque(WavesPicture(1000, 750)), "png"); }},
      {"waves1001x333.bmp", [] { return Encoded(Opaque(WavesPicture(1001, 333)), "bmp"); }},
      {"waves333x701.gif", [] { return skyloom::testing::EncodeGif({Paletted(WavesPicture(333, 701))}); }},
      {"translucent1000.png", [] { return Encoded(skyloom::testing::TranslucentPicture(1000, 750), "png"); }},
      {"turned750x1000.png", [] { return WithPngExif(Encoded(Opaque(WavesPicture(750, 1000)), "png"), 6); }},
      {"mirrored500x300.png", [] { return WithPngExif(Encoded(Opaque(WavesPicture(500, 300)), "png"), 2); }},
      // JPEG at full scale and at the reduced scales the desktop decodes at.
      {"waves320.jpg", [] { return Encoded(Opaque(WavesPicture(320, 240)), "jpg", 90); }},
      {"waves1000.jpg", [] { return Encoded(Opaque(WavesPicture(1000, 750)), "jpg", 90); }},
      {"photo4000x3000.jpg", [] { return Encoded(Opaque(WavesPicture(4000, 3000)), "jpg", 90); }},
      {"turned1500x2000.jpg",
       [] {
         return skyloom::testing::WithExifOrientation(Encoded(Opaque(WavesPicture(1500, 2000)), "jpg", 90), 8, true);
       }},
      {"progressive2600x1950.jpg",
       [] { return skyloom::testing::EncodeProgressiveJpeg(Opaque(WavesPicture(2600, 1950))); }},
      {"cmyk900x700.jpg", [] { return skyloom::testing::CmykJpeg(900, 700); }},
      {"cut640.png", [] {
         const QByteArray whole = Encoded(Opaque(WavesPicture(640, 480)), "png");
         return whole.left(whole.size() / 2);
       }},
      {"huge.png", [] { return PngClaiming(60000, 60000); }},
      // Refused by the JPEG decoder in the page as on the desktop: its own checks, and libjpeg's error
      // exit and warnings, which leave the decoder by longjmp.
      {"cut640.jpg", [] {
         const QByteArray whole = Encoded(Opaque(WavesPicture(640, 480)), "jpg", 90);
         return whole.left(whole.size() / 2);
       }},
      {"huge.jpg",
       [] { return skyloom::testing::WithFrameSize(Encoded(Opaque(WavesPicture(64, 48)), "jpg"), 60000, 60000); }},
      {"precision12.jpg", [] { return WithPrecision(Encoded(Opaque(WavesPicture(640, 480)), "jpg", 90), 12); }},
      {"damaged640.jpg",
       [] {
         return WithScanBytes(Encoded(Opaque(WavesPicture(640, 480)), "jpg", 90), 2000,
                              QByteArray("\0\0\xFF\xD3\x13\x37", 6));
       }},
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
