#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "trace/raise.h"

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

  // The rows come zeroed from calloc: a table this large is fresh memory from the system, which
  // is zero already, so only the pages of rows actually used are ever touched (a convert of a
  // small picture touched all 4 MB of both tables when they were zeroed by hand).
  explicit RowTable(const char* name)
      : name_(name), rows_(static_cast<Row*>(std::calloc(kRowCount, sizeof(Row)))) {
    if (rows_ == nullptr) trace::Raise<std::bad_alloc>();
  }

  Row& operator[](std::int32_t row) { return rows_[Checked(row)]; }
  const Row& operator[](std::int32_t row) const { return rows_[Checked(row)]; }

 private:
  [[nodiscard]] std::size_t Checked(std::int32_t row) const {
    if (row < 0 || row >= kRowCount) {
      trace::Raise<RowOutOfRange>(std::string(name_) + " row " + std::to_string(row) +
                                  " is outside the rows 0 to 100000");
    }
    return static_cast<std::size_t>(row);
  }

  struct FreeRows {
    void operator()(Row* rows) const { std::free(rows); }
  };
  // Rows are plain values, so zero bytes are rows of zeros and nothing needs destroying.
  static_assert(std::is_trivially_copyable_v<Row> && std::is_trivially_destructible_v<Row>);

  const char* name_;
  std::unique_ptr<Row[], FreeRows> rows_;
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
