#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "picture/format_table.h"
#include "picture/formats/qimage_edge.h"
#include "picture/picture_loader.h"
#include "tests/picture/fixtures/format_fixtures.h"
#include "tests/picture/fixtures/picture_fixtures.h"
#include "tests/support/case_name.h"
#include "tests/support/format_encoders.h"

namespace skyloom::picture {
namespace {

using namespace skyloom::testing;

QString Name(const PictureFormat& format) {
  return QString::fromLatin1(format.name.data(), static_cast<qsizetype>(format.name.size()));
}

// The table's rows that have a name, the last one (Qt's other readers) left out.
std::vector<PictureFormat> NamedRows() {
  std::vector<PictureFormat> rows;
  for (const PictureFormat& format : PictureFormats()) {
    if (!format.name.empty()) rows.push_back(format);
  }
  return rows;
}

QString SourceFile(const char* path) {
  QFile file(QStringLiteral(SKYLOOM_SOURCE_DIR "/") + QLatin1String(path));
  if (!file.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  return QString::fromUtf8(file.readAll());
}

// Whether `text` names `format`, in any case, as a word of its own.
bool Names(const QString& text, const QString& format) {
  const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(format)),
                                QRegularExpression::CaseInsensitiveOption);
  return word.match(text).hasMatch();
}

TEST(FormatTable, DesktopFileOpensTheTablesMimeTypes) {
  const QString desktop = SourceFile("packaging/org.skyloom.Skyloom.desktop");
  const QRegularExpressionMatch line =
      QRegularExpression(QStringLiteral("^MimeType=(.*)$"), QRegularExpression::MultilineOption).match(desktop);
  ASSERT_TRUE(line.hasMatch());
  const QStringList listed = line.captured(1).split(u';', Qt::SkipEmptyParts);
  const QStringList table = PictureMimeTypes();
  // The types one list has that the other has not, joined for the message.
  const auto missing = [](const QStringList& from, const QStringList& in) {
    QStringList left;
    for (const QString& type : from) {
      if (!in.contains(type)) left.append(type);
    }
    return left.join(u' ').toStdString();
  };
  EXPECT_EQ(missing(table, listed), "") << "in the table, not in the desktop file";
  EXPECT_EQ(missing(listed, table), "") << "in the desktop file, not in the table";
  EXPECT_EQ(listed.size(), QSet<QString>(listed.begin(), listed.end()).size()) << "a MIME type listed twice";
}

TEST(FormatTable, MetainfoNamesEveryFormat) {
  const QString metainfo = SourceFile("packaging/org.skyloom.Skyloom.metainfo.xml.in");
  const QRegularExpressionMatch item = QRegularExpression(QStringLiteral("<li>Reads ([^<]*)</li>")).match(metainfo);
  ASSERT_TRUE(item.hasMatch());
  for (const PictureFormat& format : NamedRows()) {
    EXPECT_TRUE(Names(item.captured(1), Name(format))) << format.name << " is not in the metainfo's list";
  }
}

TEST(FormatTable, ReadmeTableNamesEveryFormat) {
  const QString readme = SourceFile("README.md");
  const qsizetype start = readme.indexOf(QLatin1String("\n### Picture formats\n"));
  ASSERT_GE(start, 0);
  const QString section = readme.mid(start, readme.indexOf(QLatin1String("\n#"), start + 1) - start);
  // The first cell of each row of the section's table, below its header.
  QStringList formats;
  for (const QString& line : section.split(u'\n')) {
    if (line.startsWith(QLatin1String("| ")) && !line.startsWith(QLatin1String("| Format |"))) {
      formats.append(line.section(u'|', 1, 1));
    }
  }
  ASSERT_FALSE(formats.isEmpty());
  for (const PictureFormat& format : NamedRows()) {
    EXPECT_TRUE(Names(formats.join(u'\n'), Name(format))) << format.name << " has no row in the README's table";
  }
}

// A small picture of each row's format, and what the loader makes of its first half.
struct TakenCase {
  std::string name;
  std::string_view format;  // the name of the row expected to take the data
  int row_of_name;          // which of the rows of that name: 0 the first, 1 the second
  QByteArray bytes;
  // How the loader refuses the first half of `bytes`: as truncated where the row's decoder tells that the
  // data ends before the picture does, as damaged where its reader only fails, as not a picture where the
  // half is no longer told from data of no format.
  LoadFailure cut_short;
  // Whether only Qt's readers read it, so that its load opens their module.
  bool read_by_qt = false;
};
SKYLOOM_PRINT_CASE_BY_NAME(TakenCase)

// 256 colours at most, in no pattern: every format holds them, and coded they are most of the file, so that
// its first half ends among them rather than in its header.
QImage NoisePicture(int width, int height) {
  return NoiseImage(width, height).convertToFormat(QImage::Format_Indexed8).convertToFormat(QImage::Format_RGB32);
}

// `picture` as a BMP of 16 bits a pixel, 5 to a channel.
QByteArray FiveFiveFiveBmp(const QImage& picture) {
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb colour = picture.pixel(x, y);
      pixels.push_back(std::uint32_t((qRed(colour) >> 3) << 10 | (qGreen(colour) >> 3) << 5 | qBlue(colour) >> 3));
    }
  }
  return EncodeBitFieldsBmp(picture.width(), picture.height(), 16, pixels, BmpMasks::kNone, {});
}

std::vector<TakenCase> TakenCases() {
  const QImage picture = NoisePicture(64, 48);
  constexpr LoadFailure kTruncated = LoadFailure::kTruncated;
  constexpr LoadFailure kDamaged = LoadFailure::kDamaged;
  return {
      {"Jpeg", "JPEG", 0, Encode(picture, "jpg"), kTruncated},
      {"Png", "PNG", 0, Encode(picture, "png"), kTruncated},
      // The same container as HEIF: its brand sends it to the row above HEIF's.
      {"Avif", "AVIF", 0, EncodeHeif(picture, HeifCodec::kAv1, Compression::kLossy), kTruncated},
      {"Heic", "HEIF", 0, EncodeHeif(picture, HeifCodec::kHevc, Compression::kLossy), kTruncated},
      {"JpegXl", "JPEG XL", 0, EncodeJxl(picture, Compression::kLossy), kTruncated},
      {"Webp", "WEBP", 0, Encode(picture, "webp"), kTruncated},
      {"Svg", "SVG", 0, "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 4 3'><rect width='4'/></svg>",
       kTruncated},
      {"Pnm", "PNM", 0, Encode(picture, "ppm"), kTruncated},
      {"Xbm", "XBM", 0, Encode(picture, "xbm"), kTruncated},
      // 16 and 32 bits a pixel go to the program's reader, the rest to Qt's.
      {"Bmp16Bits", "BMP", 0, FiveFiveFiveBmp(picture), kTruncated},
      {"Bmp24Bits", "BMP", 1, Encode(picture, "bmp"), kTruncated, true},
      {"Tga", "TGA", 0, EncodeTga(picture, {}), kTruncated},
      // Told from TGA, which has no signature, by its header fields.
      {"Ico", "ICO", 0, EncodeIcon(picture, 1, qRgb(0, 0, 0), false), kTruncated},
      {"Cur", "ICO", 0, EncodeIcon(picture, 2, qRgb(0, 0, 0), false), kTruncated},
      // A TIFF file: taken before the TIFF reader sees it.
      {"Dng", "camera raw", 0, MakeDng(picture), kTruncated},
      {"Tiff", "TIFF", 0, Encode(picture, "tiff"), kTruncated},
      {"Gif", "GIF", 0, EncodeGif({picture}), kTruncated, true},
      {"Icns", "ICNS", 0, Encode(NoisePicture(16, 16), "icns"), kDamaged, true},
      {"Xpm", "XPM", 0, Encode(picture, "xpm"), kDamaged, true},
      {"Mng", "MNG", 0, EncodeMng(picture), kDamaged, true},
      // WBMP has no signature: Qt tells it by a size that matches its header's, which half a file has not.
      {"Wbmp", "WBMP", 0, Encode(picture.convertToFormat(QImage::Format_Mono), "wbmp"), LoadFailure::kNotPicture, true},
      // The last row takes what Qt's readers know beyond the rows above, which here is nothing: data that no
      // reader recognises is not a picture, whole or in part.
      {"NoFormat", "", 0, "plain words", LoadFailure::kNotPicture, true},
  };
}

FormatProbe ProbeOf(const QByteArray& bytes) {
  return FormatProbe(std::span(reinterpret_cast<const unsigned char*>(bytes.constData()),
                               static_cast<std::size_t>(bytes.size())));
}

// The row of `row.format` that is expected to take its data.
const PictureFormat* RowOf(const TakenCase& row) {
  int seen = 0;
  for (const PictureFormat& format : PictureFormats()) {
    if (format.name == row.format && seen++ == row.row_of_name) return &format;
  }
  return nullptr;
}

class FormatTaken : public ::testing::TestWithParam<TakenCase> {};

// The row that takes the data is the expected one, as its place in the table makes it.
TEST_P(FormatTaken, ByTheRowOfItsFormat) {
  const TakenCase& row = GetParam();
  ASSERT_FALSE(row.bytes.isEmpty());
  const FormatProbe probe = ProbeOf(row.bytes);
  const PictureFormat& taken = FormatOf(probe);
  const PictureFormat* expected = RowOf(row);
  ASSERT_NE(expected, nullptr) << "no row " << row.format;
  EXPECT_EQ(&taken, expected) << "taken by " << taken.name << " (row " << &taken - PictureFormats().data() << ")";
  EXPECT_EQ(FormatName(taken, probe).toStdString(), row.format);
}

// Each row's decoder gives the area picture, named as the row names its format.
TEST_P(FormatTaken, LoadsAsItsFormat) {
  const TakenCase& row = GetParam();
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write("picture", row.bytes));
  if (row.format.empty()) {
    ASSERT_FALSE(result.IsLoaded());
    EXPECT_EQ(result.error->failure, LoadFailure::kNotPicture) << Describe(result);
    return;
  }
  ASSERT_TRUE(result.IsLoaded()) << Describe(result);
  EXPECT_EQ(ImageOf(result.picture).size(), QSize(640, 480));
  EXPECT_EQ(result.format.toStdString(), row.format);
}

// Cut short, the data is still taken by its row, whose decoder refuses it as it states; or, no longer told
// from other data, by the last row, as not a picture.
TEST_P(FormatTaken, CutShortIsRefusedByItsDecoder) {
  const TakenCase& row = GetParam();
  const QByteArray half = row.bytes.left(row.bytes.size() / 2);
  const PictureFormat& taken = FormatOf(ProbeOf(half));
  EXPECT_EQ(&taken, row.cut_short == LoadFailure::kNotPicture ? &PictureFormats().back() : RowOf(row))
      << "taken by " << taken.name << " (row " << &taken - PictureFormats().data() << ")";
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write("picture", half));
  ASSERT_FALSE(result.IsLoaded());
  EXPECT_EQ(result.error->failure, row.cut_short) << Describe(result);
}

// Whether the module of Qt's readers is mapped into this process.
bool QtReadersOpened() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/skyloom-qt-readers.so");
}

// Qt's readers, and Qt Gui with them, are opened for the formats only they read, and never for the others:
// so a job of those never maps Qt Gui. Each row in a process of its own, as CTest runs them.
TEST_P(FormatTaken, OpensQtsReadersOnlyForTheirFormats) {
  if (QtReadersOpened()) GTEST_SKIP() << "Qt's readers were opened before this row; run it alone";
  FixtureFolder folder;
  (void)LoadPicture(folder.Write("picture", GetParam().bytes));
  EXPECT_EQ(QtReadersOpened(), GetParam().read_by_qt);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, FormatTaken, ::testing::ValuesIn(TakenCases()), testing::CaseName());

// A new row of the table needs its case above.
TEST(FormatTable, EveryRowHasACaseAbove) {
  const std::vector<TakenCase> cases = TakenCases();
  for (std::size_t i = 0; i < PictureFormats().size(); ++i) {
    const PictureFormat& format = PictureFormats()[i];
    const auto rows_above = std::count_if(PictureFormats().begin(), PictureFormats().begin() + i,
                                          [&format](const PictureFormat& above) { return above.name == format.name; });
    EXPECT_TRUE(std::any_of(cases.begin(), cases.end(),
                            [&](const TakenCase& row) {
                              return row.format == format.name && row.row_of_name == rows_above;
                            }))
        << "row " << i << " (" << format.name << ") has no case in TakenCases";
  }
}

}  // namespace
}  // namespace skyloom::picture
