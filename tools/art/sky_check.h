#pragma once

#include "galaxy_picture.h"

#include <QImage>
#include <QString>
#include <QStringList>

namespace skyloom::art {

struct SkyReport {
  int sky_pixels = 0;         // pixels checked: sky beyond the margin, outside the star blocks
  int sky_sample_points = 0;  // sample points among them
  int black_sample_points = 0;  // sample points anywhere in the picture with every component below 4
  int brightest_sky_component = 0;
  QStringList faults;  // one line per offending pixel, the first few only
};

// Checks a decoded copy of the galaxy picture: every colour component of every sky pixel must stay below 4,
// the level under which Create Background takes a sample for black.
SkyReport CheckBlackSky(const QImage& decoded, const GalaxyPicture& picture);

}  // namespace skyloom::art
