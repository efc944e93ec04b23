#include "picture/decode_contract.h"

#include <utility>

#include "picture/limits/decode_limit.h"
#include "picture/pipeline/fit_to_area.h"
#include "picture/pipeline/orientation.h"

namespace skyloom::picture {

DecodeOutcome FitDecoded(const QImage& image, QImageIOHandler::Transformations transformation,
                         const DecodeRequest& request) {
  return FitDecoded(image, transformation, request, UprightSize(image.size(), transformation));
}

DecodeOutcome FitDecoded(const QImage& image, QImageIOHandler::Transformations transformation,
                         const DecodeRequest& request, QSize upright_size) {
  return Decoded(FitToArea(image, transformation, request.samples), upright_size);
}

DecodeOutcome Decoded(QImage area, QSize upright_size) {
  if (area.isNull()) return OutOfMemory();
  return DecodedPicture{std::move(area), upright_size};
}

}  // namespace skyloom::picture
