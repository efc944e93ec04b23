#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace skyloom::mesh {

// One sampled vertex: pixel offset from the drawing origin and colour after the black threshold.
struct VertexRow {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t R = 0;
  std::int32_t G = 0;
  std::int32_t B = 0;
  std::int32_t AL = 0;
  std::int32_t BR = 0;
  friend bool operator==(const VertexRow&, const VertexRow&) = default;
};

// One triangle: the VertexTable rows of its three corners, in drawing order.
struct PolygonRow {
  std::int32_t V0 = 0;
  std::int32_t V1 = 0;
  std::int32_t V2 = 0;
  friend bool operator==(const PolygonRow&, const PolygonRow&) = default;
};

// Thrown for a table row number outside 0 to 100000; nothing is read or written then.
class RowOutOfRange : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

// A table of fixed capacity, allocated zeroed once and never resized. Rows are addressed
// directly by number; every access checks the number.
template <typename Row>
class RowTable {
 public:
  static constexpr std::int32_t kRowCount = 100001;

  explicit RowTable(const char* name) : name_(name), rows_(std::make_unique<Row[]>(kRowCount)) {}

  Row& operator[](std::int32_t row) { return rows_[Checked(row)]; }
  const Row& operator[](std::int32_t row) const { return rows_[Checked(row)]; }

 private:
  [[nodiscard]] std::size_t Checked(std::int32_t row) const {
    if (row < 0 || row >= kRowCount) {
      throw RowOutOfRange(std::string(name_) + " row " + std::to_string(row) +
                          " is outside the rows 0 to 100000");
    }
    return static_cast<std::size_t>(row);
  }

  const char* name_;
  std::unique_ptr<Row[]> rows_;
};

// The program's one current mesh. Create Background writes it; Save Background reads it.
// Rows at and above a count carry no meaning and may hold anything an earlier run left there.
struct MeshStore {
  RowTable<VertexRow> VertexTable{"VertexTable"};
  RowTable<PolygonRow> PolygonTable{"PolygonTable"};
  std::int32_t VertexCount = 0;
  std::int32_t PolygonCount = 0;
};

}  // namespace skyloom::mesh
