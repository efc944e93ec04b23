#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

namespace skyloom::bench {

// A picture with the kind of detail a camera records: soft light, textures at several scales,
// sharp-edged shapes and sensor grain, so that encoders and decoders do realistic work.
[[nodiscard]] QImage PhotoLikeImage(int width, int height, std::uint32_t seed);

struct PhotoFixture {
  QString name;  // file name, e.g. "photo24.jpg"
  int width;
  int height;
  QString path;  // filled in by WritePhotoFixtures
};

// The pictures the benchmark loads: a 24 MP and a 12 MP JPEG as a camera writes them (quality 90,
// 4:2:0), a 12 MP PNG, and the 24 MP picture as progressive JPEGs in 4:2:0 and 4:4:4. Writes those missing from `folder` and returns them all with their paths.
// Exits with a message when a file cannot be written.
[[nodiscard]] std::vector<PhotoFixture> WritePhotoFixtures(const QString& folder);

}  // namespace skyloom::bench
