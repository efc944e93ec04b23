#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "mesh/mesh_store.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/test_files.h"
#include "tests/support/case_name.h"

namespace skyloom::testing {
namespace {

// Corners on a grid shaken out of line, some off the drawing, with colours beyond 0 to 255 on either side;
// small triangles among them, overlaps, slivers to faraway corners and lines of a repeated corner, from a
// fixed sequence.
std::unique_ptr<mesh::MeshStore> ScatteredMesh() {
  auto store = std::make_unique<mesh::MeshStore>();
  std::uint32_t state = 12345;
  const auto next = [&state](int least, int most) {
    state = state * 1664525u + 1013904223u;
    return least + static_cast<int>((state >> 8) % static_cast<std::uint32_t>(most - least + 1));
  };
  constexpr std::int32_t kColumns = 22;
  constexpr std::int32_t kRows = 18;
  constexpr std::int32_t kVertices = kColumns * kRows;
  for (std::int32_t i = 0; i < kVertices; ++i) {
    store->VertexTable[i] = mesh::VertexRow{.X = 32 * (i % kColumns) - 20 + next(-20, 20),
                                            .Y = 30 * (i / kColumns) - 20 + next(-20, 20), .R = next(-20, 280),
                                            .G = next(-20, 280), .B = next(-20, 280), .AL = 255, .BR = 255};
  }
  std::int32_t j = 0;
  for (std::int32_t a = 0; a + kColumns + 1 < kVertices; ++a) {
    const std::int32_t far = next(0, kVertices - 1);
    store->PolygonTable[j++] = mesh::PolygonRow{.V0 = a, .V1 = a + 1, .V2 = a + kColumns};
    store->PolygonTable[j++] = mesh::PolygonRow{.V0 = a + kColumns + 1, .V1 = a + 1,
                                                .V2 = a % 13 == 0 ? far : a % 7 == 0 ? a + 1 : a + kColumns};
  }
  store->VertexCount = kVertices;
  store->PolygonCount = j;
  return store;
}

std::unique_ptr<mesh::MeshStore> SquareMesh() {
  auto store = std::make_unique<mesh::MeshStore>();
  FillSquareMesh(*store);
  return store;
}

// The first 16 hex digits of the SHA-256 of the picture's pixels as 0xffRRGGBB words, row by row.
std::string PixelDigest(const QImage& picture) {
  const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (int y = 0; y < pixels.height(); ++y) {
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(pixels.constScanLine(y)), qsizetype{4} * pixels.width()));
  }
  return hash.result().toHex().left(16).toStdString();
}

struct PixelsCase {
  std::string name;
  std::function<std::unique_ptr<mesh::MeshStore>()> mesh;
  QStringList options;
  std::string digest;
};
SKYLOOM_PRINT_CASE_BY_NAME(PixelsCase)

class RenderedPixels : public ::testing::TestWithParam<PixelsCase> {};

// The pictures render made before it was made faster, pixel for pixel, at every kind of size: the drawing
// itself, shrunk to sizes within one scale and between two, enlarged, and with the wireframe.
TEST_P(RenderedPixels, AreThoseOfTheFirstDrawing) {
  QTemporaryDir folder;
  WriteWholeFile(folder.filePath("mesh.BTG"), ToByteArray(BackgroundBytes(*GetParam().mesh())));
  const CliRun run = RunCli(QStringList({"render", "mesh.BTG", "-o", "mesh.png"}) + GetParam().options, folder.path());
  ASSERT_EQ(run.exit_code, 0) << run.err.toStdString();
  const QImage picture(folder.filePath("mesh.png"));
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(PixelDigest(picture), GetParam().digest);
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, RenderedPixels,
    ::testing::Values(PixelsCase{"FullMesh", FullMesh, {}, "dec5b4eee6e5df19"},
                      PixelsCase{"FullMeshThumbnail", FullMesh, {"--size", "256"}, "4014a67aa4f28e8e"},
                      PixelsCase{"FullMeshOddSize", FullMesh, {"--size", "130"}, "27880fdb27c56619"},
                      PixelsCase{"FullMeshOnePixel", FullMesh, {"--size", "1"}, "4fec863456828ad0"},
                      PixelsCase{"FullMeshJustAboveOneScale", FullMesh, {"--size", "641"}, "0dc654182cf818b8"},
                      PixelsCase{"FullMeshBetweenScales", FullMesh, {"--size", "1000"}, "4eea6d0088cd7948"},
                      PixelsCase{"FullMeshScaleThree", FullMesh, {"--scale", "3"}, "4f4e0b79f3c5e621"},
                      PixelsCase{"FullMeshWireframe", FullMesh, {"--wireframe"}, "9db506baf1dec508"},
                      PixelsCase{"FullMeshWireframeThumbnail", FullMesh, {"--wireframe", "--size", "256"}, "9d5878cf6b0d9347"},
                      PixelsCase{"Scattered", ScatteredMesh, {}, "f6410db2e7cb087e"},
                      PixelsCase{"ScatteredThumbnail", ScatteredMesh, {"--size", "256"}, "e5183f33e828fb0e"},
                      PixelsCase{"ScatteredScaleTwo", ScatteredMesh, {"--scale", "2"}, "8d9d66011c76d331"},
                      PixelsCase{"ScatteredWireframe", ScatteredMesh, {"--wireframe", "--size", "700"}, "c31101f02d1ddd21"},
                      PixelsCase{"Square", SquareMesh, {}, "165aaede30b08f9a"},
                      PixelsCase{"SquareThumbnail", SquareMesh, {"--size", "256"}, "59685d92a733b95f"}),
    CaseName{});

}  // namespace
}  // namespace skyloom::testing
