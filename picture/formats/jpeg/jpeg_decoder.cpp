#include "picture/formats/jpeg/jpeg_decoder.h"

#include <QString>

#include <optional>

#include "picture/libraries/jpeg_library.h"
#include "picture/limits/decode_limit.h"

namespace skyloom::picture {
namespace {

// What the errors call the stream: a JPEG file's data, or a preview inside another file.
enum class Stream { kFile, kPreview };

LoadError Damaged(Stream stream, const QString& detail) {
  return {LoadFailure::kDamaged, (stream == Stream::kFile ? QStringLiteral("The JPEG data is damaged (%1)")
                                                          : QStringLiteral("The camera's JPEG preview is damaged (%1)"))
                                     .arg(detail)};
}

LoadError Truncated(Stream stream) {
  return {LoadFailure::kTruncated, stream == Stream::kFile
                                       ? QStringLiteral("The file is truncated: the JPEG data ends before the picture does")
                                       : QStringLiteral("The file is truncated: the camera's JPEG preview ends before "
                                                        "its picture does")};
}

// The stream fitted to the area turned upright as the file it is a preview of says (`upright`,
// `preview_size`), or by its own EXIF orientation when there is none, which is a JPEG file's own: its size
// is then the picture's.
DecodeOutcome Decode(const DecodeRequest& request, Stream stream, std::optional<Transformation> upright,
                     PixelSize preview_size) {
  // libjpeg is opened only now, for the first JPEG.
  const JpegFunctions* jpeg = LoadJpegLibrary();
  if (jpeg == nullptr) return MissingJpegLibrary();
  std::optional<LoadError> refusal;
  const auto accept_cost = [&](const JpegCost& cost) {
    refusal = CheckDecodeCost(request, {cost.picture, cost.decoder_bytes, cost.resampled, AreaResampler::kPixel});
    return !refusal.has_value();
  };
  auto decoded = DecodeJpegToArea(request.data, request.area, upright, accept_cost, *jpeg);
  if (auto* failure = std::get_if<JpegFailure>(&decoded)) {
    switch (failure->kind) {
      case JpegFailure::Kind::kDamaged: return Damaged(stream, QString::fromStdString(failure->detail));
      case JpegFailure::Kind::kTruncated: return Truncated(stream);
      case JpegFailure::Kind::kRefused: return *refusal;
      case JpegFailure::Kind::kOutOfMemory: break;
    }
    return OutOfMemory();
  }
  auto& area = std::get<JpegArea>(decoded);
  const PixelSize upright_size = upright ? preview_size : UprightSize(area.stored_size, area.upright);
  return Decoded(std::move(area.area), upright_size);
}

}  // namespace

DecodeOutcome DecodeJpeg(const DecodeRequest& request) { return Decode(request, Stream::kFile, std::nullopt, {}); }

DecodeOutcome DecodeJpegPreview(const DecodeRequest& request, Transformation upright, PixelSize upright_size) {
  return Decode(request, Stream::kPreview, upright, upright_size);
}

}  // namespace skyloom::picture
