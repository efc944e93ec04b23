#pragma once

#include "galaxy.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <vector>

namespace skyloom::art {

// The built-in 640 x 480 picture of the picture area: a spiral galaxy on a black sky with a few faint stars.
struct GalaxyPicture {
  QImage image;
  GalaxyShape shape;
  // The 8 x 8 pixel blocks that hold a sky star; everything else beyond the galaxy is black.
  std::vector<QRect> star_blocks;
};

// Pixels this far outside the galaxy's ellipse count as sky. JPEG spreads a bright edge through its 16 x 16
// colour blocks, so the sky starts a little way out from the last light.
inline constexpr double kSkyMargin = 16.0;

// Where Create Background samples the picture: 36 x 37 points, 18 pixels apart across and 13 down, from (5, 5).
std::vector<QPoint> SamplePoints();

GalaxyPicture MakeGalaxyPicture();

}  // namespace skyloom::art
