#include "picture/area_rows.h"

#include "picture/fit_to_area.h"
#include "picture/picture_loader.h"

namespace skyloom::picture {
namespace {

thread_local const AreaRowsScope* current_scope = nullptr;

}  // namespace

AreaRowsScope::AreaRowsScope(std::span<const int> area_rows)
    : outer_(current_scope), area_rows_(std::size_t{kAreaHeight}, false) {
  for (const int row : area_rows) {
    if (row >= 0 && row < kAreaHeight) area_rows_[std::size_t(row)] = true;
  }
  current_scope = this;
}

AreaRowsScope::~AreaRowsScope() { current_scope = outer_; }

const AreaRowsScope* AreaRowsScope::Current() { return current_scope; }

TargetRows StoredRowsToMake(QSize stored, QImageIOHandler::Transformations transformation) {
  const AreaRowsScope* scope = AreaRowsScope::Current();
  if (scope == nullptr || transformation.testFlag(QImageIOHandler::TransformationRotate90) ||
      stored != StoredAreaSize(transformation)) {
    return {};
  }
  // Mirroring left to right keeps every row where it is; flipping top to bottom brings the last stored
  // row to the top of the area.
  const bool flip = transformation.testFlag(QImageIOHandler::TransformationFlip);
  std::vector<bool> made(std::size_t{kAreaHeight}, false);
  for (int row = 0; row < kAreaHeight; ++row) {
    made[std::size_t(flip ? kAreaHeight - 1 - row : row)] = scope->Has(row);
  }
  return TargetRows(std::move(made));
}

}  // namespace skyloom::picture
