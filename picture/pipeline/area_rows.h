#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "picture/pipeline/orientation.h"
#include "picture/pipeline/raster.h"

namespace skyloom::picture {

// Which rows of a resampler's target picture are made: every row, or only those a caller reads.
class TargetRows {
 public:
  // Every row.
  TargetRows() = default;
  // Row `row` is made where `made[row]` is true; `made` has one entry for each row of the target.
  explicit TargetRows(std::vector<bool> made) : made_(std::move(made)) {}

  [[nodiscard]] bool AreAll() const { return made_.empty(); }
  // Precondition: `row` is a row of the target.
  [[nodiscard]] bool Has(int row) const { return made_.empty() || made_[std::size_t(row)]; }

 private:
  std::vector<bool> made_;  // empty for every row
};

// Which pixels of the 640 x 480 area a caller reads: a caller that only samples the area names the rows
// and columns it samples, and only the rows that hold them need to be made. The columns, when named too,
// say which stored rows a picture turned a quarter needs, since its stored rows are area columns. A caller
// that shows the area, or reads it anywhere else, asks for every pixel instead (no AreaSamples at all).
class AreaSamples {
 public:
  // `area_rows` are rows of the area, 0 at the top, and `area_columns` columns, 0 at the left; others are
  // ignored. No columns means every column.
  explicit AreaSamples(std::span<const int> area_rows, std::span<const int> area_columns = {});

  [[nodiscard]] bool Has(int area_row) const { return area_rows_[std::size_t(area_row)]; }
  [[nodiscard]] bool HasColumn(int area_column) const {
    return area_columns_.empty() || area_columns_[std::size_t(area_column)];
  }
  [[nodiscard]] bool HasEveryColumn() const { return area_columns_.empty(); }

 private:
  std::vector<bool> area_rows_;
  std::vector<bool> area_columns_;  // empty for every column
};

// The rows of a picture stretched to `stored` and then turned upright by `transformation` into the area
// that hold what `samples` asks for: the area rows it names, or for a quarter turn, which makes stored rows
// area columns, the columns it names. Every row when `samples` is null, when `stored` is not the area's
// stored size for `transformation` (a picture stretched for any other purpose), and for a quarter turn when
// `samples` names no columns.
[[nodiscard]] TargetRows StoredRowsToMake(PixelSize stored, Transformation transformation,
                                          const AreaSamples* samples);

}  // namespace skyloom::picture
