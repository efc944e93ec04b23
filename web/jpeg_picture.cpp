/*
 * Turns a JPEG file held in memory into shared picture-area pixels, or into the sentence that
 * refuses it. DecodeJpegToArea works through the libjpeg functions in kLibjpeg and puts its memory
 * cost to accept_cost; each kind of failure is then mapped to its sentence.
 */
#include "web/jpeg_picture.h"

#include <cstdint>
#include <optional>

#include "picture/formats/jpeg/jpeg_to_area.h"
#include "picture/pipeline/area_resampler.h"
#include "web/page_limits.h"

namespace skyloom::web {
namespace {

// libjpeg is built into the module: the decoder's table of its functions is theirs.
constexpr picture::JpegFunctions kLibjpeg = {
#define SKYLOOM_FUNCTION(name) &::name,
    SKYLOOM_JPEG_FUNCTIONS(SKYLOOM_FUNCTION)
#undef SKYLOOM_FUNCTION
};

}  // namespace

std::variant<std::shared_ptr<const mesh::RasterSurface::Pixel[]>, std::string> DecodeJpegFile(
    std::span<const unsigned char> file) {
  // Lives outside the lambda because accept_cost fills it before returning false, and the kRefused
  // case below returns it.
  std::string refusal;
  // The same parts as the desktop's check: the file, the decoder's own, the resampler and the upright copy.
  const auto accept_cost = [&](const picture::JpegCost& cost) {
    // Counted with kNone because the upright copy is added separately as kUprightBytes, whatever
    // the orientation: 640 x 480 x 4 = 1,228,800 bytes. An empty resampled size adds nothing.
    const std::int64_t resampler =
        cost.resampled.empty() ? 0
                               : picture::AreaResampler::BytesNeeded(cost.resampled, picture::Transformation::kNone,
                                                                     picture::AreaResampler::kPixel);
    if (WithinDecodeLimit({static_cast<std::int64_t>(file.size()), cost.decoder_bytes, resampler, kUprightBytes})) {
      return true;
    }
    refusal = TooLarge(cost.picture.width(), cost.picture.height());
    return false;
  };
  auto decoded = picture::DecodeJpegToArea(file, {}, std::nullopt, accept_cost, kLibjpeg);
  if (auto* area = std::get_if<picture::JpegArea>(&decoded)) return area->area.SharedPixels();
  const auto& failure = std::get<picture::JpegFailure>(decoded);
  switch (failure.kind) {
    case picture::JpegFailure::Kind::kDamaged: return "The JPEG data is damaged (" + failure.detail + ")";
    case picture::JpegFailure::Kind::kTruncated:
      return "The file is truncated: the JPEG data ends before the picture does";
    case picture::JpegFailure::Kind::kRefused: return refusal;
    case picture::JpegFailure::Kind::kOutOfMemory: break;
  }
  // Reached through the break for kOutOfMemory.
  return kOutOfMemory;
}

}  // namespace skyloom::web
