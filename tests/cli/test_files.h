#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstddef>
#include <vector>

#include "mesh/mesh_store.h"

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

// A small mesh: the square (0, 0), (20, 0), (0, 10), (20, 10) with corners red, green, blue and
// white, split into two triangles (0, 1, 2) and (2, 1, 3). V = 4, P = 2.
void FillSquareMesh(mesh::MeshStore& store);

// The bytes the writer writes for the mesh of `store`.
[[nodiscard]] std::vector<std::byte> BackgroundBytes(const mesh::MeshStore& store);
[[nodiscard]] QByteArray ToByteArray(const std::vector<std::byte>& bytes);

}  // namespace skyloom::testing
