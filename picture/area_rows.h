#pragma once

#include <QImageIOHandler>
#include <QSize>

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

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

// While a scope is open, the pictures loaded on this thread are only read at the area rows it names, and
// only those rows of the area picture need to be made: a resampler asked through StoredRowsToMake leaves
// the others unwritten and untouched, reading as zero. A caller that shows the area, or reads it anywhere
// else, opens none. Scopes nest; the innermost is the one in force.
class AreaRowsScope {
 public:
  // `area_rows` are rows of the 640 x 480 area, 0 at the top; others are ignored.
  explicit AreaRowsScope(std::span<const int> area_rows);
  ~AreaRowsScope();
  AreaRowsScope(const AreaRowsScope&) = delete;
  AreaRowsScope& operator=(const AreaRowsScope&) = delete;

  // The scope in force on this thread, or null when every row is read.
  [[nodiscard]] static const AreaRowsScope* Current();
  [[nodiscard]] bool Has(int area_row) const { return area_rows_[std::size_t(area_row)]; }

 private:
  const AreaRowsScope* outer_;
  std::vector<bool> area_rows_;
};

// The rows of a picture stretched to `stored` and then turned upright by `transformation` into the area
// that hold the area rows the scope in force asks for. Every row when no scope is open, when `stored` is
// not the area's stored size for `transformation` (a picture stretched for any other purpose), and for a
// quarter turn, which makes area rows columns of the stored picture.
[[nodiscard]] TargetRows StoredRowsToMake(QSize stored, QImageIOHandler::Transformations transformation);

}  // namespace skyloom::picture
