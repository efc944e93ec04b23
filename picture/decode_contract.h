#pragma once

#include <QImage>
#include <QImageIOHandler>
#include <QSize>
#include <QtGlobal>

#include <span>
#include <variant>

#include "picture/load_error.h"
#include "picture/pipeline/area_rows.h"

namespace skyloom::picture {

// What every decoder is asked, all of it here: nothing reaches a decoder around the call.
struct DecodeRequest {
  // The file's bytes, whole.
  std::span<const unsigned char> data;
  // What those bytes already take in memory, counted against the budget with the decoder's own estimate.
  qint64 held_bytes = 0;
  // The pixels of the area the caller reads, or null when it reads them all (the window shows the area).
  // A decoder that makes only these saves the work of the others; the rest of the area reads as zero.
  const AreaSamples* samples = nullptr;
};

// What a decoder gives back.
struct DecodedPicture {
  // The picture as the area shows it: kAreaWidth x kAreaHeight, QImage::Format_RGB32.
  QImage area;
  // The picture's own size once turned upright, before it was stretched: the file's full size, also when
  // the decoder read a smaller picture (a JPEG at a reduced scale, a camera file's preview). Empty when the
  // file states none.
  QSize upright_size;
};

using DecodeOutcome = std::variant<DecodedPicture, LoadError>;

// `image`, as a decoder read it, through the pipeline to the area (FitToArea), with `image`'s own size
// turned upright as the picture's; or the error for memory that is not there.
[[nodiscard]] DecodeOutcome FitDecoded(const QImage& image, QImageIOHandler::Transformations transformation,
                                       const DecodeRequest& request);

// The same for a picture the decoder read smaller than the file's `upright_size`.
[[nodiscard]] DecodeOutcome FitDecoded(const QImage& image, QImageIOHandler::Transformations transformation,
                                       const DecodeRequest& request, QSize upright_size);

// An area picture the decoder made itself, null when there was no memory for it.
[[nodiscard]] DecodeOutcome Decoded(QImage area, QSize upright_size);

}  // namespace skyloom::picture
