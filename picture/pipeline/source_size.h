#pragma once

#include <QImageIOHandler>
#include <QSize>

namespace skyloom::picture {

// The size of the picture being loaded on this thread once turned upright, before it is stretched to the
// area: the proportions that crop and pad keep. The decoders report it as they go, so that what they
// return stays the area picture alone. One record is open per thread at a time; the loader opens it.
class SourceSizeRecord {
 public:
  SourceSizeRecord();
  ~SourceSizeRecord();
  SourceSizeRecord(const SourceSizeRecord&) = delete;
  SourceSizeRecord& operator=(const SourceSizeRecord&) = delete;

  // The size a decoder stated (ReportSourceSize), else the size of the picture last fitted to the area
  // (NoteFittedSize); empty when there was neither.
  [[nodiscard]] QSize Upright() const { return stated_.isEmpty() ? fitted_ : stated_; }

 private:
  friend void ReportSourceSize(QSize stored, QImageIOHandler::Transformations transformation);
  friend void NoteFittedSize(QSize stored, QImageIOHandler::Transformations transformation);

  SourceSizeRecord* outer_;
  QSize stated_;
  QSize fitted_;
};

// Inside a load, states that the picture is `stored` pixels as its data holds them, turned upright by
// `transformation`. A decoder that decodes a smaller picture than the file's (a scaled JPEG, a camera
// file's preview) or that stretches without FitToArea says so; what it states wins over what FitToArea
// notes, whichever comes first. Outside a load nothing is recorded.
void ReportSourceSize(QSize stored, QImageIOHandler::Transformations transformation);

// What FitToArea records of the picture it is given, for the decoders that state no size of their own.
void NoteFittedSize(QSize stored, QImageIOHandler::Transformations transformation);

}  // namespace skyloom::picture
