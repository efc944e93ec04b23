#pragma once

#include <QString>

#include <vector>

#include "bench/picture/photo_fixtures.h"

namespace skyloom::bench {

// The 12 MP photo of WritePhotoFixtures as a phone, the web and a camera store it: HEIC (quality 80),
// AVIF (quality 80), JPEG XL (distance 1, as cjxl's default), a DNG with the sensor data behind a colour
// filter and a 1600 x 1200 JPEG preview as cameras embed one, the same DNG without its preview, an SVG
// drawing of 4000 shapes, and a 4032 x 3024 photo as a phone's HEIC: a grid of 512 x 512 HEVC tiles. Writes those missing from `folder` and returns them all with their paths.
[[nodiscard]] std::vector<PhotoFixture> WriteFormatFixtures(const QString& folder);

}  // namespace skyloom::bench
