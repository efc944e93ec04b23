#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstddef>
#include <vector>

#include "tests/btg/mesh_fixtures.h"

namespace skyloom::testing {

// Pictures made on the fly, so no binary fixtures are kept.

// `width` x `height`, smooth colour waves with a little deterministic noise: no sample is black.
[[nodiscard]] QImage WavesPicture(int width, int height);

// WavesPicture with the left third black (0, 0, 0) and a band of near-black (1, 2, 3) at the bottom,
// so that black triangles are dropped.
[[nodiscard]] QImage PartlyBlackPicture(int width, int height);

// WavesPicture whose middle is fully transparent and whose top is half transparent.
[[nodiscard]] QImage TranslucentPicture(int width, int height);

// Writes `image` to `path` as `format` ("png", "jpg", "bmp", ...), failing the test when it cannot.
void SavePicture(const QImage& image, const QString& path, const char* format, int quality = -1);

// FillSquareMesh and BackgroundBytes come from the btg fixtures.
[[nodiscard]] QByteArray ToByteArray(const std::vector<std::byte>& bytes);

}  // namespace skyloom::testing
