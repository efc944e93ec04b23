/*
 * Checks that the sky around a galaxy picture stays black and gathers counts and readable faults
 * in one report. A first pass walks the pixels beyond the galaxy's margin, skipping star blocks; a
 * second visits the sample points by themselves. Both passes add their faults through one capped
 * list. A picture of the wrong size ends the check before either pass, with the counts still zero.
 */
#include "sky_check.h"

#include <algorithm>

#include "mesh/picture_and_grid.h"

namespace skyloom::art {

namespace {

constexpr int kBlackBelow = mesh::kBlackThreshold;
constexpr int kFaultsShown = 10;

int BrightestComponent(QRgb colour) { return std::max({qRed(colour), qGreen(colour), qBlue(colour)}); }

bool InStarBlock(QPoint pixel, const GalaxyPicture& picture) {
  return std::any_of(picture.star_blocks.begin(), picture.star_blocks.end(),
                     [&](const QRect& block) { return block.contains(pixel); });
}

QString Describe(QPoint pixel, QRgb colour) {
  return QStringLiteral("(%1, %2) is (%3, %4, %5)")
      .arg(pixel.x())
      .arg(pixel.y())
      .arg(qRed(colour))
      .arg(qGreen(colour))
      .arg(qBlue(colour));
}

// With ten faults listed, the next call adds "and more"; the list then holds eleven entries, so
// later calls change nothing.
void Note(SkyReport& report, const QString& fault) {
  if (report.faults.size() < kFaultsShown) {
    report.faults << fault;
  } else if (report.faults.size() == kFaultsShown) {
    report.faults << QStringLiteral("and more");
  }
}

}  // namespace

SkyReport CheckBlackSky(const QImage& decoded, const GalaxyPicture& picture) {
  SkyReport report;
  const QImage image = decoded.convertToFormat(QImage::Format_RGB32);
  if (image.size() != picture.image.size()) {
    report.faults << QStringLiteral("the picture is %1 x %2 pixels, not %3 x %4")
                         .arg(image.width())
                         .arg(image.height())
                         .arg(picture.image.width())
                         .arg(picture.image.height());
    return report;
  }

  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QPoint pixel(x, y);
      // Half a pixel is added to test the pixel's centre: pixel (0, 0) is judged at (0.5, 0.5).
      if (!picture.shape.IsOutside({x + 0.5, y + 0.5}, kSkyMargin) || InStarBlock(pixel, picture)) continue;
      const QRgb colour = image.pixel(pixel);
      ++report.sky_pixels;
      report.brightest_sky_component = std::max(report.brightest_sky_component, BrightestComponent(colour));
      if (BrightestComponent(colour) >= kBlackBelow) Note(report, QStringLiteral("sky pixel ") + Describe(pixel, colour));
    }
  }

  // Checked on their own as well, so a star block or a misjudged margin can never hide a sample point.
  for (const QPoint point : SamplePoints()) {
    const QRgb colour = image.pixel(point);
    const bool black = BrightestComponent(colour) < kBlackBelow;
    // Counted before the sky test below, because this total also covers points on the galaxy.
    if (black) ++report.black_sample_points;
    if (!picture.shape.IsOutside({point.x() + 0.5, point.y() + 0.5}, kSkyMargin)) continue;
    ++report.sky_sample_points;
    // A star block here is a fault even if the pixel itself is black.
    if (InStarBlock(point, picture)) Note(report, QStringLiteral("a sky star covers sample point (%1, %2)").arg(point.x()).arg(point.y()));
    if (!black) Note(report, QStringLiteral("sky sample point ") + Describe(point, colour));
  }
  return report;
}

}  // namespace skyloom::art
