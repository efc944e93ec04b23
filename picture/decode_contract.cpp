/*
 * Adds up what a decode would hold and turns a sum past the limit, or a null area picture, into an
 * error. CheckDecodeCost comes before a decoder allocates and Decoded after it has finished, so an
 * estimate that is too high and an allocation that failed both end as a LoadError.
 */
#include "picture/decode_contract.h"

#include <utility>

#include "picture/limits/decode_limit.h"

namespace skyloom::picture {

std::int64_t DecodeCostBytes(std::int64_t held_bytes, const DecodeCost& cost) {
  const std::int64_t beyond = DecodeMemoryLimit() + 1;
  const std::int64_t resampler =
      cost.resampled.empty() ? 0 : AreaResampler::BytesNeeded(cost.resampled, Transformation::kNone, cost.layout);
  std::int64_t total = 0;
  for (const std::int64_t part : {held_bytes, cost.decoder_bytes, resampler, std::int64_t{kUprightBytes}}) {
    // Each part is tested alone before it is added, which keeps the sum under twice `beyond`; a
    // negative or huge estimate gives one byte past the limit instead of wrapping round.
    if (part < 0 || part >= beyond || total + part >= beyond) return beyond;
    total += part;
  }
  return total;
}

std::optional<LoadError> CheckDecodeCost(const DecodeRequest& request, const DecodeCost& cost) {
  return CheckDecodeMemory(cost.picture, DecodeCostBytes(request.held_bytes, cost));
}

DecodeOutcome Decoded(Raster area, PixelSize upright_size) {
  if (area.IsNull()) return OutOfMemory();
  return DecodedPicture{std::move(area), upright_size};
}

}  // namespace skyloom::picture
