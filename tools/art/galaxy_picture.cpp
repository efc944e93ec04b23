/*
 * Builds the built-in galaxy picture by rendering the galaxy first and then setting small grey
 * stars into the black sky around it. Candidate star blocks come from a seeded generator and are
 * dropped if they crowd another star, cover a mesh sample point or come too near the galaxy. The
 * accepted blocks are returned with the image and shape, so a later check can tell stars from
 * stray light.
 */
#include "galaxy_picture.h"

#include "random.h"

#include "mesh/picture_and_grid.h"

#include <algorithm>
#include <cmath>

namespace skyloom::art {

namespace {

using mesh::kPictureHeight;
using mesh::kPictureWidth;
constexpr int kSkyStarCount = 30;
constexpr int kBlock = 8;

bool HoldsSamplePoint(const QRect& block, const std::vector<QPoint>& points) {
  return std::any_of(points.begin(), points.end(), [&](QPoint point) { return block.contains(point); });
}

// One pixel centre inside the grown ellipse is enough to reject the whole block.
bool LiesInSky(const QRect& block, const GalaxyShape& shape, double margin) {
  for (int y = block.top(); y <= block.bottom(); ++y) {
    for (int x = block.left(); x <= block.right(); ++x) {
      if (!shape.IsOutside({x + 0.5, y + 0.5}, margin)) return false;
    }
  }
  return true;
}

// A star drawn in neutral grey stays inside its own 8 x 8 brightness block when JPEG compresses it, and leaves
// the colour channels untouched, so it can never lift a sample point elsewhere above black.
void DrawSkyStar(QImage& image, const QRect& block, Random& random) {
  // The centre stays at least 3.4 pixels inside the block's edges. The nearest pixel centre
  // outside is then 3.9 pixels away, where even the widest star (sigma 0.75) rounds to 0.
  const double centre_x = block.left() + 4.0 + random.Uniform(-0.6, 0.6);
  const double centre_y = block.top() + 4.0 + random.Uniform(-0.6, 0.6);
  const double sigma = random.Uniform(0.4, 0.75);
  // The power favours dim stars: a draw of 0.25 gives 255 * 0.125, about 32.
  const double peak = 255.0 * std::pow(random.Uniform(0.25, 1.0), 1.5);
  for (int y = block.top(); y <= block.bottom(); ++y) {
    for (int x = block.left(); x <= block.right(); ++x) {
      const double dx = x + 0.5 - centre_x;
      const double dy = y + 0.5 - centre_y;
      const int level = static_cast<int>(std::lround(peak * std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma))));
      if (level > 0) image.setPixel(x, y, qRgb(level, level, level));
    }
  }
}

std::vector<QRect> AddSkyStars(QImage& image, const GalaxyShape& shape, Random& random) {
  const std::vector<QPoint> points = SamplePoints();
  std::vector<QRect> blocks;
  // The attempt limit ends the search when too few blocks fit, so fewer stars than kSkyStarCount
  // may come back.
  for (int attempt = 0; attempt < 100000 && static_cast<int>(blocks.size()) < kSkyStarCount; ++attempt) {
    const QRect block(random.Below(0, kPictureWidth / kBlock) * kBlock, random.Below(0, kPictureHeight / kBlock) * kBlock,
                      kBlock, kBlock);
    // Blocks crowd each other only when close on both axes: 32 pixels apart across in the same row
    // is refused, 40 is accepted.
    const bool crowded = std::any_of(blocks.begin(), blocks.end(), [&](const QRect& other) {
      return std::abs(other.x() - block.x()) < 40 && std::abs(other.y() - block.y()) < 40;
    });
    if (crowded || HoldsSamplePoint(block, points) || !LiesInSky(block, shape, kSkyMargin + kBlock)) continue;
    DrawSkyStar(image, block, random);
    blocks.push_back(block);
  }
  return blocks;
}

}  // namespace

std::vector<QPoint> SamplePoints() {
  std::vector<QPoint> points;
  for (int sample = 0; sample < mesh::kSampleCount; ++sample) {
    const mesh::Point offset = mesh::SampleOffset(sample);
    points.emplace_back(mesh::kOriginInset + offset.x, mesh::kOriginInset + offset.y);
  }
  return points;
}

GalaxyPicture MakeGalaxyPicture() {
  GalaxyLook look;
  look.shape = {QPointF(320, 240), 232, 0.52, -22};
  look.seed = 7;
  GalaxyPicture picture{RenderGalaxy(look, QSize(kPictureWidth, kPictureHeight)), look.shape, {}};
  Random random(20231);
  // Stars overwrite pixels, so the galaxy must already be rendered.
  picture.star_blocks = AddSkyStars(picture.image, look.shape, random);
  return picture;
}

}  // namespace skyloom::art
