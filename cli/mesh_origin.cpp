/*
 * Decides whether a mesh is one Create Background can have made, and gives the first reason when
 * it is not. The cheap checks come first: the vertex count, then each vertex's place and colours.
 * After that the mesh is triangulated anew from the file's own vertices and the result is compared
 * with the file's polygons, in order. The corners must already be known to be vertices of the
 * file, because they are used as indices without a test.
 */
#include "cli/mesh_origin.h"

#include <array>
#include <memory>
#include <string_view>

#include "btg/field_table.h"
#include "mesh/mesh_store.h"
#include "mesh/sampling.h"
#include "mesh/triangulation.h"

namespace skyloom::cli {
namespace {

std::string Number(double value) { return btg::RealText(value); }

std::string Corners(const btg::BtgPolygon& polygon) {
  return "(" + std::to_string(polygon.V0) + ", " + std::to_string(polygon.V1) + ", " + std::to_string(polygon.V2) + ")";
}

// Testing for exactly 0 is enough, as VertexProblem has already turned away the dark values
// between 0 and the black threshold.
bool IsBlack(const btg::BtgVertex& vertex) { return vertex.R == 0 && vertex.G == 0 && vertex.B == 0; }

std::optional<std::string> VertexProblem(const btg::BackgroundFile& file) {
  for (std::size_t k = 0; k < file.vertices.size(); ++k) {
    const btg::BtgVertex& vertex = file.vertices[k];
    const std::string name = "vertex " + std::to_string(k);
    // Vertices run along a row before the next row starts: with 36 columns, vertex 40 is in column
    // 4 of row 1.
    const auto column = static_cast<int>(k % mesh::kGridColumns);
    const auto row = static_cast<int>(k / mesh::kGridColumns);
    const double x = column * mesh::kHorizontalStep;
    const double y = row * mesh::kVerticalStep;
    // Exact comparison is meant, and a NaN fails it too. It also keeps arbitrary values away from
    // the conversion to 32-bit integers done later for the store.
    if (vertex.X != x || vertex.Y != y) {
      return name + " is at X " + Number(vertex.X) + ", Y " + Number(vertex.Y) + "; Create Background puts it at X " +
             Number(x) + ", Y " + Number(y);
    }
    const std::array<std::pair<std::string_view, std::int32_t>, 3> colours = {
        {{"R", vertex.R}, {"G", vertex.G}, {"B", vertex.B}}};
    for (const auto& [channel, value] : colours) {
      if (value < 0 || value > 255) {
        return std::string(channel) + " of " + name + " is " + std::to_string(value) +
               "; Create Background makes 0 to 255";
      }
      // Zero itself passes. With a threshold of 4, a value of 3 is reported and 4 is accepted.
      if (value > 0 && value < mesh::kBlackThreshold) {
        return std::string(channel) + " of " + name + " is " + std::to_string(value) +
               "; Create Background makes values below " + std::to_string(mesh::kBlackThreshold) + " 0";
      }
    }
    for (const auto& [channel, value] : {std::pair<std::string_view, std::int32_t>{"AL", vertex.AL}, {"BR", vertex.BR}}) {
      if (value != mesh::kOpaqueBrightness) {
        return std::string(channel) + " of " + name + " is " + std::to_string(value) + "; Create Background writes " +
               std::to_string(mesh::kOpaqueBrightness);
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> WhyNotMadeByCreateBackground(const btg::BackgroundFile& file) {
  const std::size_t vertices = file.vertices.size();
  const std::size_t polygons = file.polygons.size();
  // An empty mesh counts as one Create Background can make, so no reason is returned for it.
  if (vertices == 0) {
    if (polygons == 0) return std::nullopt;
    return "it has polygons but no vertices";
  }
  if (vertices != static_cast<std::size_t>(mesh::kSampleCount)) {
    return "it has " + std::to_string(vertices) + " vertices; Create Background makes " +
           std::to_string(mesh::kSampleCount);
  }
  if (auto problem = VertexProblem(file)) return problem;

  // The triangles Create Background keeps for these colours, made by its own triangulation.
  auto store = std::make_unique<mesh::MeshStore>();
  for (std::size_t k = 0; k < vertices; ++k) {
    const btg::BtgVertex& vertex = file.vertices[k];
    store->VertexTable[static_cast<std::int32_t>(k)] = {static_cast<std::int32_t>(vertex.X),
                                                       static_cast<std::int32_t>(vertex.Y), vertex.R, vertex.G,
                                                       vertex.B, vertex.AL, vertex.BR};
  }
  // Fills PolygonTable and returns how many triangles were kept. The count fits 16 bits because it
  // equals kSampleCount by now.
  const std::int32_t kept = mesh::TriangulateGrid(*store, static_cast<std::int16_t>(vertices));
  const auto expected = [&](std::size_t j) {
    const mesh::PolygonRow& row = store->PolygonTable[static_cast<std::int32_t>(j)];
    return btg::BtgPolygon{row.V0, row.V1, row.V2};
  };
  // Compares only as far as both lists reach. With 10 polygons in the file and 12 kept, the first
  // 10 are compared and the difference in number is reported after the loop.
  for (std::size_t j = 0; j < polygons && j < static_cast<std::size_t>(kept); ++j) {
    const btg::BtgPolygon& polygon = file.polygons[j];
    if (polygon == expected(j)) continue;
    const std::string name = "polygon " + std::to_string(j) + " " + Corners(polygon);
    const auto corner = [&](std::int32_t index) { return file.vertices[static_cast<std::size_t>(index)]; };
    // The polygon is wrong either way; this only picks the more telling reason.
    if (IsBlack(corner(polygon.V0)) && IsBlack(corner(polygon.V1)) && IsBlack(corner(polygon.V2))) {
      return name + " has three black corners; Create Background leaves such triangles out";
    }
    return name + " is not the next of the grid's triangles with a non-black corner, " + Corners(expected(j));
  }
  if (polygons != static_cast<std::size_t>(kept)) {
    return "it has " + std::to_string(polygons) + " polygons; for these vertex colours Create Background keeps " +
           std::to_string(kept);
  }
  return std::nullopt;
}

}  // namespace skyloom::cli
