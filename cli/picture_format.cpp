#include "cli/picture_format.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <cstring>
#include <span>

#include "picture/bmp_decoder.h"
#include "picture/heif_decoder.h"
#include "picture/ico_decoder.h"
#include "picture/jpeg_layout.h"
#include "picture/jxl_decoder.h"
#include "picture/netpbm_decoder.h"
#include "picture/picture_bytes.h"
#include "picture/picture_loader.h"
#include "picture/png_layout.h"
#include "picture/raw_decoder.h"
#include "picture/svg_decoder.h"
#include "picture/tga_decoder.h"
#include "picture/xbm_decoder.h"

namespace skyloom::cli {
namespace {

// An AVIF file is a HEIF file whose major brand, after the file type box's size and name, says so.
bool HasAvifBrand(std::span<const unsigned char> data) {
  return data.size() >= 12 &&
         (std::memcmp(data.data() + 8, "avif", 4) == 0 || std::memcmp(data.data() + 8, "avis", 4) == 0);
}

}  // namespace

QString PictureFormatName(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  picture::PictureBytes bytes;
  if (bytes.Read(file, picture::kDecodeMemoryLimit)) return {};
  const std::span<const unsigned char> data = bytes.Data();
  if (picture::LooksLikeJpeg(data)) return QStringLiteral("JPEG");
  if (picture::LooksLikePng(data)) return QStringLiteral("PNG");
  if (picture::LooksLikeHeif(data)) return HasAvifBrand(data) ? QStringLiteral("AVIF") : QStringLiteral("HEIF");
  if (picture::LooksLikeJxl(data)) return QStringLiteral("JPEG XL");
  if (picture::LooksLikeSvg(data)) return QStringLiteral("SVG");
  if (picture::LooksLikeNetpbm(data)) return QStringLiteral("PNM");
  if (picture::LooksLikeXbm(data)) return QStringLiteral("XBM");
  if (picture::IsBitFieldsBmp(data)) return QStringLiteral("BMP");
  if (picture::LooksLikeTga(data)) return QStringLiteral("TGA");
  if (picture::LooksLikeIco(data)) return QStringLiteral("ICO");
  if (picture::LooksLikeCameraRaw(data)) return QStringLiteral("camera raw");
  // A view of the mapped bytes, not a copy.
  QByteArray view =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
  QBuffer buffer(&view);
  if (!buffer.open(QIODevice::ReadOnly)) return {};
  return QString::fromLatin1(QImageReader::imageFormat(&buffer)).toUpper();
}

}  // namespace skyloom::cli
