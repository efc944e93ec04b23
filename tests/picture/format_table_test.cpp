#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "picture/format_table.h"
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

struct TakenCase {
  std::string name;
  std::string_view format;  // the name of the row expected to take the data
  int row_of_name;          // which of the rows of that name: 0 the first, 1 the second
  QByteArray bytes;
};
SKYLOOM_PRINT_CASE_BY_NAME(TakenCase)

std::vector<TakenCase> TakenCases() {
  const QImage picture = QuadrantImage(8, 6);
  return {
      {"Jpeg", "JPEG", 0, Encode(picture, "jpg")},
      {"Png", "PNG", 0, Encode(picture, "png")},
      // The same container as HEIF: its brand sends it to the row above HEIF's.
      {"Avif", "AVIF", 0, EncodeHeif(picture, HeifCodec::kAv1, Compression::kLossy)},
      {"Heic", "HEIF", 0, EncodeHeif(picture, HeifCodec::kHevc, Compression::kLossy)},
      {"JpegXl", "JPEG XL", 0, EncodeJxl(picture, Compression::kLossy)},
      {"Svg", "SVG", 0, "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 4 3'><rect width='4'/></svg>"},
      {"Pnm", "PNM", 0, "P3\n1 1\n255\n1 2 3\n"},
      {"Xbm", "XBM", 0, "#define a_width 8\n#define a_height 1\nstatic char a_bits[] = { 0x55 };\n"},
      // 16 and 32 bits a pixel go to the program's reader, the rest to Qt's.
      {"Bmp16Bits", "BMP", 0, EncodeBitFieldsBmp(1, 1, 16, {0x7FFF}, BmpMasks::kNone, {})},
      {"Bmp24Bits", "BMP", 1, Encode(picture, "bmp")},
      {"Tga", "TGA", 0, EncodeTga(picture, {})},
      // Told from TGA, which has no signature, by its header fields.
      {"Ico", "ICO", 0, EncodeIcon(picture, 1, qRgb(0, 0, 0), false)},
      {"Cur", "ICO", 0, EncodeIcon(picture, 2, qRgb(0, 0, 0), false)},
      // A TIFF file: taken before Qt's TIFF reader sees it.
      {"Dng", "camera raw", 0, MakeDng(picture)},
      {"Gif", "GIF", 0, EncodeGif({picture})},
      {"Tiff", "TIFF", 0, Encode(picture, "tiff")},
      {"Webp", "WEBP", 0, Encode(picture, "webp")},
      {"Icns", "ICNS", 0, Encode(QuadrantImage(16, 16), "icns")},
      {"Xpm", "XPM", 0, Encode(picture, "xpm")},
      {"Mng", "MNG", 0, QByteArray("\x8AMNG\r\n\x1A\n", 8) + QByteArray(24, '\0')},
      {"Wbmp", "WBMP", 0, Encode(picture.convertToFormat(QImage::Format_Mono), "wbmp")},
      {"NoFormat", "", 0, "plain words"},
  };
}

class FormatTaken : public ::testing::TestWithParam<TakenCase> {};

// The row that takes the data is the expected one, as its place in the table makes it.
TEST_P(FormatTaken, ByTheRowOfItsFormat) {
  const TakenCase& row = GetParam();
  ASSERT_FALSE(row.bytes.isEmpty());
  const FormatProbe probe(std::span(reinterpret_cast<const unsigned char*>(row.bytes.constData()),
                                    static_cast<std::size_t>(row.bytes.size())));
  const PictureFormat& taken = FormatOf(probe);
  int seen = 0;
  const PictureFormat* expected = nullptr;
  for (const PictureFormat& format : PictureFormats()) {
    if (format.name == row.format && seen++ == row.row_of_name) expected = &format;
  }
  ASSERT_NE(expected, nullptr) << "no row " << row.format;
  EXPECT_EQ(&taken, expected) << "taken by " << taken.name << " (row " << &taken - PictureFormats().data() << ")";
  EXPECT_EQ(FormatName(taken, probe).toStdString(), row.format);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, FormatTaken, ::testing::ValuesIn(TakenCases()), testing::CaseName());

TEST(FormatTable, EveryNamedRowHasACaseAbove) {
  const std::vector<TakenCase> cases = TakenCases();
  for (std::size_t i = 0; i < PictureFormats().size(); ++i) {
    const PictureFormat& format = PictureFormats()[i];
    if (format.name.empty()) continue;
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
