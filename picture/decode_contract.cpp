#include "picture/decode_contract.h"

#include <utility>

#include "picture/limits/decode_limit.h"

namespace skyloom::picture {

DecodeOutcome Decoded(Raster area, PixelSize upright_size) {
  if (area.IsNull()) return OutOfMemory();
  return DecodedPicture{std::move(area), upright_size};
}

}  // namespace skyloom::picture
