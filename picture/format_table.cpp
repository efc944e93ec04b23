#include "picture/format_table.h"

#include <QSet>

#include <array>
#include <cstring>

#include "picture/formats/bmp/bmp_decoder.h"
#include "picture/formats/heif/heif_decoder.h"
#include "picture/formats/ico/ico_decoder.h"
#include "picture/formats/jpeg/jpeg_decoder.h"
#include "picture/formats/jpeg/jpeg_layout.h"
#include "picture/formats/jxl/jxl_decoder.h"
#include "picture/formats/netpbm/netpbm_decoder.h"
#include "picture/formats/png/png_decoder.h"
#include "picture/formats/png/png_layout.h"
#include "picture/formats/qt/qt_decoder.h"
#include "picture/formats/qt/qt_reader_format.h"
#include "picture/formats/raw/raw_decoder.h"
#include "picture/formats/svg/svg_decoder.h"
#include "picture/formats/tga/tga_decoder.h"
#include "picture/formats/tiff/tiff_decoder.h"
#include "picture/formats/webp/webp_decoder.h"
#include "picture/formats/xbm/xbm_decoder.h"

namespace skyloom::picture {
namespace {

using Data = std::span<const unsigned char>;

template <bool (*kLooksLike)(Data)>
bool Sniff(const FormatProbe& probe) {
  return kLooksLike(probe.Data());
}

// An AVIF file is a HEIF file whose major brand, after the file type box's size and name, says so.
bool LooksLikeAvif(Data data) {
  return LooksLikeHeif(data) && data.size() >= 12 &&
         (std::memcmp(data.data() + 8, "avif", 4) == 0 || std::memcmp(data.data() + 8, "avis", 4) == 0);
}

// Qt's readers for whatever no row above takes, except data they take for a format the program reads
// itself: that is data its own reader refused to recognise, which Qt's would show wrongly.
DecodeOutcome DecodeWithQtUnlessOwn(const DecodeRequest& request);

// The formats the program reads with readers of its own come first: JPEG, PNG and WebP for speed, memory and
// exact pixels, SVG for a drawing that cannot reach outside itself, the formats Qt does not read, and the
// formats whose pixels Qt's readers get wrong. Qt's readers take the rest.
constexpr std::array kFormats = {
    PictureFormat{
        .name = "JPEG",
        .suffixes = "jpg jpeg jpe jfif",
        .mime_types = "image/jpeg",
        .sniff = Sniff<LooksLikeJpeg>,
        .decode = DecodeJpeg,
    },
    PictureFormat{
        .name = "PNG",
        .suffixes = "png",
        .mime_types = "image/png",
        .sniff = Sniff<LooksLikePng>,
        .decode = [](const DecodeRequest& request) { return DecodePng(request); },
    },
    // AVIF and HEIF are one container, read by libheif alike; the brand tells them apart, for the name.
    PictureFormat{
        .name = "AVIF",
        .suffixes = "avif",
        .mime_types = "image/avif",
        .sniff = Sniff<LooksLikeAvif>,
        .decode = [](const DecodeRequest& request) { return DecodeHeif(request); },
    },
    PictureFormat{
        .name = "HEIF",
        .suffixes = "heic heif hif",
        .mime_types = "image/heif",
        .sniff = Sniff<LooksLikeHeif>,
        .decode = [](const DecodeRequest& request) { return DecodeHeif(request); },
    },
    PictureFormat{
        .name = "JPEG XL",
        .suffixes = "jxl",
        .mime_types = "image/jxl",
        .sniff = Sniff<LooksLikeJxl>,
        .decode = DecodeJxl,
    },
    // WebP, a RIFF file of its own form type, by libwebp: Qt's reader decodes the whole picture before it is
    // shrunk, and leaves its EXIF orientation out.
    PictureFormat{
        .name = "WEBP",
        .suffixes = "webp",
        .mime_types = "image/webp",
        .sniff = Sniff<LooksLikeWebp>,
        .decode = [](const DecodeRequest& request) { return DecodeWebp(request); },
    },
    // Before any of Qt's readers: Qt's SVG reader claims any text that starts like a drawing, and it would
    // open the files the drawing names.
    PictureFormat{
        .name = "SVG",
        .suffixes = "svg svgz",
        .mime_types = "image/svg+xml image/svg+xml-compressed",
        .sniff = Sniff<LooksLikeSvg>,
        .decode = DecodeSvg,
    },
    // The netpbm family (any maxval) and XBM (laid out in any lines) start with a signature of their own.
    PictureFormat{
        .name = "PNM",
        .suffixes = "pnm pbm pgm ppm",
        .mime_types = "image/x-portable-anymap image/x-portable-bitmap image/x-portable-graymap "
                      "image/x-portable-pixmap",
        .sniff = Sniff<LooksLikeNetpbm>,
        .decode = DecodeNetpbm,
    },
    PictureFormat{
        .name = "XBM",
        .suffixes = "xbm",
        .mime_types = "image/x-xbitmap",
        .sniff = Sniff<LooksLikeXbm>,
        .decode = DecodeXbm,
    },
    // A BMP of 16 or 32 bits a pixel, whose channels may be of any width; Qt's reader takes the others
    // (below), which it reads right.
    PictureFormat{
        .name = "BMP",
        .suffixes = "bmp",
        .mime_types = "image/bmp image/x-bmp",
        .sniff = Sniff<IsBitFieldsBmp>,
        .decode = DecodeBitFieldsBmp,
    },
    // TGA has no signature at its start, so it comes after every format that has one; it is told from ICO
    // and CUR, before them, by its header fields.
    PictureFormat{
        .name = "TGA",
        .suffixes = "tga",
        .mime_types = "image/x-tga",
        .sniff = Sniff<LooksLikeTga>,
        .decode = DecodeTga,
    },
    // ICO and CUR, whose translucent pixels Qt's reader premultiplies one too low for some colours.
    PictureFormat{
        .name = "ICO",
        .suffixes = "ico cur",
        .mime_types = "image/vnd.microsoft.icon image/x-win-bitmap",
        .sniff = Sniff<LooksLikeIco>,
        .decode = DecodeIco,
    },
    // Most raw formats are TIFF files, which LibRaw is asked about, so they come after every cheaper check,
    // and before the TIFF reader, which would show the raw file's small first picture.
    PictureFormat{
        .name = "camera raw",
        .suffixes = "dng cr2 cr3 nef arw raf orf rw2",
        .mime_types = "image/x-adobe-dng image/x-canon-cr2 image/x-canon-cr3 image/x-nikon-nef image/x-sony-arw "
                      "image/x-fuji-raf image/x-olympus-orf image/x-panasonic-rw2",
        .sniff = Sniff<LooksLikeCameraRaw>,
        .decode = DecodeCameraRaw,
    },
    // Every other TIFF file, read with libtiff a strip or tile at a time.
    PictureFormat{
        .name = "TIFF",
        .suffixes = "tif tiff",
        .mime_types = "image/tiff",
        .sniff = Sniff<LooksLikeTiff>,
        .decode = DecodeTiff,
    },
    // Qt's readers, each named by the reader that recognises the data; their order does not matter, since
    // Qt names one. Named here for their suffixes and MIME types.
    PictureFormat{
        .name = "BMP",
        .suffixes = "bmp",
        .mime_types = "image/bmp image/x-bmp",
        .sniff = [](const FormatProbe& probe) { return probe.QtFormat() == "bmp"; },
        .decode = DecodeWithQt,
    },
    PictureFormat{
        .name = "GIF",
        .suffixes = "gif",
        .mime_types = "image/gif",
        .sniff = [](const FormatProbe& probe) { return probe.QtFormat() == "gif"; },
        .decode = DecodeWithQt,
    },
    PictureFormat{
        .name = "ICNS",
        .suffixes = "icns",
        .mime_types = "image/x-icns",
        .sniff = [](const FormatProbe& probe) { return probe.QtFormat() == "icns"; },
        .decode = DecodeWithQt,
    },
    PictureFormat{
        .name = "XPM",
        .suffixes = "xpm",
        .mime_types = "image/x-xpixmap",
        .sniff = [](const FormatProbe& probe) { return probe.QtFormat() == "xpm"; },
        .decode = DecodeWithQt,
    },
    PictureFormat{
        .name = "MNG",
        .suffixes = "mng",
        .mime_types = "image/x-mng",
        .sniff = [](const FormatProbe& probe) { return probe.QtFormat() == "mng"; },
        .decode = DecodeWithQt,
    },
    PictureFormat{
        .name = "WBMP",
        .suffixes = "wbmp",
        .mime_types = "image/vnd.wap.wbmp",
        .sniff = [](const FormatProbe& probe) { return probe.QtFormat() == "wbmp"; },
        .decode = DecodeWithQt,
    },
    // Whatever else a picture plugin installed here reads, named as Qt names it; Qt's readers refuse data
    // they do not recognise, and data they take for one of the program's own formats above.
    PictureFormat{
        .name = "",
        .suffixes = "",
        .mime_types = "",
        .sniff = [](const FormatProbe&) { return true; },
        .decode = DecodeWithQtUnlessOwn,
    },
};

// The words of a list separated by single spaces, one at a time, until `visit` returns false.
template <typename Visit>
constexpr bool EveryWord(std::string_view list, Visit visit) {
  while (!list.empty()) {
    const std::size_t end = std::min(list.find(' '), list.size());
    if (end == 0 || !visit(list.substr(0, end))) return false;
    list.remove_prefix(std::min(end + 1, list.size()));
  }
  return true;
}

constexpr bool HasWord(std::string_view list, std::string_view word) {
  return !EveryWord(list, [word](std::string_view each) { return each != word; });
}

constexpr bool IsSuffix(std::string_view word) {
  for (const char c : word) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// A suffix or a MIME type belongs to one format; a format read in two steps (BMP) lists the same in both.
constexpr bool RowsAgree() {
  for (std::size_t i = 0; i < kFormats.size(); ++i) {
    const PictureFormat& row = kFormats[i];
    const bool last = i + 1 == kFormats.size();
    if (last != row.name.empty() || last != row.suffixes.empty() || last != row.mime_types.empty()) return false;
    if (!EveryWord(row.suffixes, IsSuffix) || !EveryWord(row.mime_types, [](auto) { return true; })) return false;
    for (std::size_t j = 0; j < i; ++j) {
      const PictureFormat& above = kFormats[j];
      if (above.name == row.name) {
        if (above.suffixes != row.suffixes || above.mime_types != row.mime_types) return false;
        continue;
      }
      const auto elsewhere = [&above](std::string_view list) {
        return [list](std::string_view word) { return !HasWord(list, word); };
      };
      if (!EveryWord(row.suffixes, elsewhere(above.suffixes)) ||
          !EveryWord(row.mime_types, elsewhere(above.mime_types))) {
        return false;
      }
    }
  }
  return true;
}
static_assert(RowsAgree(), "every row but the last has a name, suffixes and MIME types of its own");

DecodeOutcome DecodeWithQtUnlessOwn(const DecodeRequest& request) {
  const QByteArray format = FormatProbe(request.data).QtFormat();
  const std::string_view name(format.constData(), std::size_t(format.size()));
  for (const PictureFormat& row : kFormats) {
    if (row.decode == DecodeWithQt || row.decode == DecodeWithQtUnlessOwn || name.empty()) continue;
    if (HasWord(row.suffixes, name)) {
      return LoadError{LoadFailure::kDamaged, QStringLiteral("The %1 data is damaged (its header is not one of a %1 picture)")
                                                  .arg(QString::fromLatin1(format.toUpper()))};
    }
  }
  return DecodeWithQt(request);
}

QStringList Words(std::string_view list) {
  return QString::fromLatin1(list.data(), static_cast<qsizetype>(list.size())).split(u' ', Qt::SkipEmptyParts);
}

}  // namespace

const QByteArray& FormatProbe::QtFormat() const {
  if (!qt_format_) {
    qt_format_ = QtReaderFormat(data_);
  }
  return *qt_format_;
}

std::span<const PictureFormat> PictureFormats() { return kFormats; }

const PictureFormat& FormatOf(const FormatProbe& probe) {
  for (const PictureFormat& format : kFormats) {
    if (format.sniff(probe)) return format;
  }
  return kFormats.back();
}

QString FormatName(const PictureFormat& format, const FormatProbe& probe) {
  if (!format.name.empty()) return QString::fromLatin1(format.name.data(), static_cast<qsizetype>(format.name.size()));
  return QString::fromLatin1(probe.QtFormat()).toUpper();
}

bool IsPictureSuffix(const QString& suffix) {
  static const QSet<QString> rows = [] {
    QSet<QString> known;
    for (const PictureFormat& format : kFormats) {
      for (const QString& each : Words(format.suffixes)) known.insert(each);
    }
    return known;
  }();
  if (suffix.isEmpty()) return false;
  if (rows.contains(suffix)) return true;
  static const QSet<QString> qt_formats = [] {
    QSet<QString> known;
    for (const QByteArray& format : QtReaderNames()) known.insert(QString::fromLatin1(format));
    return known;
  }();
  return qt_formats.contains(suffix);
}

QStringList PictureMimeTypes() {
  QStringList types;
  for (const PictureFormat& format : kFormats) types.append(Words(format.mime_types));
  types.removeDuplicates();
  return types;
}

}  // namespace skyloom::picture
