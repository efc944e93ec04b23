/*
 * Keeps a per-thread chain of open records, so code deep inside a load can leave the picture's
 * upright size with the innermost one.
 */
#include "picture/pipeline/source_size.h"

namespace skyloom::picture {
namespace {

thread_local SourceSizeRecord* current_record = nullptr;

QSize Upright(QSize stored, QImageIOHandler::Transformations transformation) {
  // The quarter-turn bit is also set in a 270-degree turn, so 4000x3000 becomes 3000x4000 for
  // both.
  return transformation.testFlag(QImageIOHandler::TransformationRotate90) ? stored.transposed() : stored;
}

}  // namespace

SourceSizeRecord::SourceSizeRecord() : outer_(current_record) { current_record = this; }

// Records must close in reverse order of opening, on their own thread, or current_record would
// dangle.
SourceSizeRecord::~SourceSizeRecord() { current_record = outer_; }

void ReportSourceSize(QSize stored, QImageIOHandler::Transformations transformation) {
  if (current_record != nullptr) current_record->stated_ = Upright(stored, transformation);
}

void NoteFittedSize(QSize stored, QImageIOHandler::Transformations transformation) {
  if (current_record != nullptr) current_record->fitted_ = Upright(stored, transformation);
}

}  // namespace skyloom::picture
