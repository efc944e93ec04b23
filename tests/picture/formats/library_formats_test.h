#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "picture/load_error.h"
#include "tests/support/case_name.h"

// The tests the formats read through libheif, libjxl and LibRaw share, defined once in
// library_formats_test.cpp; each family's own file instantiates them with its rows.
namespace skyloom::picture {

// Makes a file of one format from a picture, with the EXIF orientation it is to be shown with.
using Encoder = std::function<QByteArray(const QImage& image, int orientation)>;

// A point of the area and the colour expected there.
struct Probe {
  int x;
  int y;
  QRgb color;
};

// A quadrant picture of `size` keeps its colours, to within `tolerance`, at the middle of each quarter of
// the area and near its corners.
struct ColourCase {
  std::string name;
  Encoder encode;
  QSize size;
  int tolerance;  // largest channel difference allowed, for lossy coding
};
SKYLOOM_PRINT_CASE_BY_NAME(ColourCase)

class SampleColourTest : public ::testing::TestWithParam<ColourCase> {};

// A picture stored sideways or mirrored comes out upright. Stored quadrants: A top left, B top right,
// C bottom left, D bottom right.
struct OrientationCase {
  std::string name;
  Encoder encode;
  int orientation;
  const char* upright;  // quadrants after turning: top left, top right, bottom left, bottom right
};
SKYLOOM_PRINT_CASE_BY_NAME(OrientationCase)

class FormatOrientationTest : public ::testing::TestWithParam<OrientationCase> {};

// Left half fully transparent red, right half white at half opacity: black and mid grey over black.
struct TransparencyCase {
  std::string name;
  Encoder encode;
};
SKYLOOM_PRINT_CASE_BY_NAME(TransparencyCase)

class TransparencyTest : public ::testing::TestWithParam<TransparencyCase> {};

// A damaged or cut file of each kind is refused with its reason.
struct BadFileCase {
  std::string name;
  std::function<QByteArray()> make;
  LoadFailure failure;
  std::string reason;
};
SKYLOOM_PRINT_CASE_BY_NAME(BadFileCase)

class BadFileTest : public ::testing::TestWithParam<BadFileCase> {};

// The first `share` of `bytes`.
[[nodiscard]] QByteArray CutTo(const QByteArray& bytes, double share);

// `bytes` with 8 bytes turned over, `offset` bytes after the first `marker`. The coded pictures carry no
// checksums, so damage is found where it breaks the structure of the data: near the start of a coded
// picture, for one.
[[nodiscard]] QByteArray Damaged(QByteArray bytes, const char* marker, qsizetype offset);

}  // namespace skyloom::picture
