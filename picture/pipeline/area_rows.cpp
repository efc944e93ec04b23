#include "picture/pipeline/area_rows.h"

#include "picture/pipeline/fit_to_area.h"
#include "picture/area_size.h"

namespace skyloom::picture {
AreaSamples::AreaSamples(std::span<const int> area_rows, std::span<const int> area_columns)
    : area_rows_(std::size_t{kAreaHeight}, false) {
  for (const int row : area_rows) {
    if (row >= 0 && row < kAreaHeight) area_rows_[std::size_t(row)] = true;
  }
  if (!area_columns.empty()) {
    area_columns_.assign(std::size_t{kAreaWidth}, false);
    for (const int column : area_columns) {
      if (column >= 0 && column < kAreaWidth) area_columns_[std::size_t(column)] = true;
    }
  }
}

TargetRows StoredRowsToMake(PixelSize stored, Transformation transformation,
                            const AreaSamples* samples) {
  const bool quarter_turn = Has(transformation, Transformation::kRotate90);
  if (samples == nullptr || stored != StoredAreaSize(transformation) ||
      (quarter_turn && samples->HasEveryColumn())) {
    return {};
  }
  // The picture is mirrored first, then turned. Mirroring left to right keeps every row where it is;
  // flipping top to bottom brings the last stored row to the top. A quarter clockwise then makes area
  // column x the row 639 - x of the mirrored picture, counted from its top.
  const bool flip = Has(transformation, Transformation::kFlip);
  const int rows = stored.height();
  std::vector<bool> made(std::size_t(rows), false);
  for (int row = 0; row < rows; ++row) {
    const int mirrored_row = flip ? rows - 1 - row : row;
    made[std::size_t(row)] = quarter_turn ? samples->HasColumn(rows - 1 - mirrored_row)
                                        : samples->Has(mirrored_row);
  }
  return TargetRows(std::move(made));
}

}  // namespace skyloom::picture
