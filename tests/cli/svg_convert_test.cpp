// Drawings in what SVG holds beyond SVG Tiny, converted: the background holds the colours their text states.
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "btg/byte_source.h"
#include "btg/reader.h"
#include "tests/cli/cli_process.h"
#include "tests/picture/fixtures/picture_fixtures.h"
#include "tests/picture/formats/svg/svg_fixtures.h"
#include "tests/support/case_name.h"

namespace skyloom::testing {
namespace {

// The colour of the vertex of the sample grid at (column, row), which samples pixel (18 column + 5,
// 13 row + 5).
struct VertexColour {
  int column;
  int row;
  QRgb color;
};

struct SvgConvertCase {
  std::string name;
  QByteArray svg;
  std::vector<VertexColour> vertices;
};
SKYLOOM_PRINT_CASE_BY_NAME(SvgConvertCase)

class SvgConvertTest : public ::testing::TestWithParam<SvgConvertCase> {};

TEST_P(SvgConvertTest, BackgroundHoldsTheDrawingsColours) {
  QTemporaryDir folder;
  WriteWholeFile(folder.filePath("drawing.svg"), GetParam().svg);
  const CliRun run = RunCli({"convert", "drawing.svg"}, folder.path());
  ASSERT_EQ(run.exit_code, 0) << run.err.toStdString();
  const QByteArray bytes = ReadWholeFile(folder.filePath("drawing.BTG"));
  btg::SpanSource source(std::as_bytes(std::span(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
  const btg::ReadResult read = btg::ReadBackground(source);
  ASSERT_TRUE(read.Valid());
  // Nothing of these is black: every triangle of the grid is kept.
  EXPECT_EQ(read.file->PolygonCount(), 2520);
  for (const VertexColour& expected : GetParam().vertices) {
    const btg::BtgVertex& vertex = read.file->vertices[std::size_t(expected.row * 36 + expected.column)];
    ASSERT_EQ(vertex.X, 18 * expected.column);
    ASSERT_EQ(vertex.Y, 13 * expected.row);
    EXPECT_LE(ChannelDistance(qRgb(vertex.R, vertex.G, vertex.B), expected.color), 1)
        << "at " << expected.column << ", " << expected.row << ": " << vertex.R << " " << vertex.G << " " << vertex.B;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Drawings, SvgConvertTest,
    ::testing::Values(
        // As svg_test.cpp works them out: pixel (311, 239) is t = 0.027 from the centre, (149, 239) t = 0.533.
        SvgConvertCase{"RadialGradientOfDefaults",
                       RadialGradientDrawing(""),
                       {{17, 18, 0xFFF80007}, {8, 18, 0xFF770088}, {0, 0, 0xFF0000FF}}},
        SvgConvertCase{"StyleSheet", StyledDrawing(), {{8, 18, 0xFF3040C0}, {26, 5, 0xFFC03020}, {26, 30, 0xFF20B040}}},
        SvgConvertCase{"Mask", MaskedDrawing(), {{8, 18, 0xFFD0C030}, {26, 18, 0xFF686018}}}),
    CaseName{});

}  // namespace
}  // namespace skyloom::testing
