#include "picture/heif_decoder.h"

#include <QString>

#include <libheif/heif.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "picture/area_resampler.h"
#include "picture/decode_limit.h"
#include "picture/source_size.h"

namespace skyloom::picture {
namespace {

struct ContextDeleter {
  void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleDeleter {
  void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageDeleter {
  void operator()(heif_image* image) const { heif_image_release(image); }
};
struct OptionsDeleter {
  void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

// The name the user knows the file by: AVIF for AV1 pictures, HEIF for the rest.
QString FormatName(std::span<const unsigned char> data) {
  const int length = static_cast<int>(std::min<std::size_t>(data.size(), INT_MAX));
  return heif_main_brand(data.data(), length) == heif_avif || heif_main_brand(data.data(), length) == heif_avis
             ? QStringLiteral("AVIF")
             : QStringLiteral("HEIF");
}

LoadError Failure(const heif_error& error, const QString& format) {
  if (error.subcode == heif_suberror_Security_limit_exceeded) {
    return {LoadFailure::kTooLarge,
            QStringLiteral("The picture is too large: libheif refuses it (%1)").arg(QString::fromUtf8(error.message).trimmed())};
  }
  if (error.code == heif_error_Memory_allocation_error) return OutOfMemory();
  if (error.subcode == heif_suberror_End_of_data) {
    return {LoadFailure::kTruncated,
            QStringLiteral("The file is truncated: the %1 data ends before the picture does").arg(format)};
  }
  // The decoders' own messages say no more than that they failed.
  const QString detail = error.code == heif_error_Decoder_plugin_error
                             ? QStringLiteral("its coded picture cannot be decoded")
                             : QString::fromUtf8(error.message);
  return {LoadFailure::kDamaged, QStringLiteral("The %1 data is damaged (%2)").arg(format, detail)};
}

// libheif decodes the coded picture into planes of its own bit depth (4:4:4 at most), converts them to
// interleaved 8-bit pixels, and turns those into a new image when the file says so.
qint64 DecodingBytes(const heif_image_handle* handle, int width, int height, bool has_alpha) {
  // Every pixel takes a byte at least, so counting more pixels than the limit changes no answer and keeps
  // the products below from overflowing.
  const qint64 pixels = std::min(qint64{width} * height, kDecodeMemoryLimit + 1);
  const int bits = std::max(heif_image_handle_get_luma_bits_per_pixel(handle), 8);
  const qint64 sample_bytes = bits > 8 ? 2 : 1;
  const qint64 planes = pixels * sample_bytes * (has_alpha ? 4 : 3);
  const qint64 interleaved = pixels * (has_alpha ? 4 : 3);
  return planes + 2 * interleaved;
}

}  // namespace

bool LooksLikeHeif(std::span<const unsigned char> data) {
  const int length = static_cast<int>(std::min<std::size_t>(data.size(), INT_MAX));
  const heif_filetype_result result = heif_check_filetype(data.data(), length);
  return result == heif_filetype_yes_supported || result == heif_filetype_yes_unsupported;
}

std::variant<QImage, LoadError> DecodeHeif(std::span<const unsigned char> data, qint64 held_bytes) {
  const QString format = FormatName(data);
  const std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
  if (!context) return OutOfMemory();
  heif_error error = heif_context_read_from_memory_without_copy(context.get(), data.data(), data.size(), nullptr);
  if (error.code != heif_error_Ok) return Failure(error, format);
  heif_image_handle* primary = nullptr;
  error = heif_context_get_primary_image_handle(context.get(), &primary);
  if (error.code != heif_error_Ok) return Failure(error, format);
  const std::unique_ptr<heif_image_handle, HandleDeleter> handle(primary);

  // The size once turned upright, which is the size libheif decodes to.
  const int width = heif_image_handle_get_width(handle.get());
  const int height = heif_image_handle_get_height(handle.get());
  if (width <= 0 || height <= 0) {
    return LoadError{LoadFailure::kDamaged, QStringLiteral("The %1 data is damaged (it states no size)").arg(format)};
  }
  const bool has_alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
  const QSize size(width, height);
  ReportSourceSize(size, QImageIOHandler::TransformationNone);
  const QSize area(kAreaWidth, kAreaHeight);
  const AreaResampler::PixelLayout layout = has_alpha ? AreaResampler::kQRgb : AreaResampler::kRgb;
  // The decoding alone is checked first: the resampler's estimate lays out its tables for every row.
  const qint64 decoding = held_bytes + DecodingBytes(handle.get(), width, height, has_alpha) + qint64{width} * 4;
  if (auto too_large = CheckDecodeMemory(size, decoding)) return *too_large;
  if (auto too_large = CheckDecodeMemory(size, decoding + AreaResampler::BytesNeeded(size, area, layout))) {
    return *too_large;
  }

  const std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif_decoding_options_alloc());
  if (!options) return OutOfMemory();
  options->convert_hdr_to_8bit = 1;
  // Coded data that the decoder finds damaged is refused rather than shown as it comes out.
  options->strict_decoding = 1;
  heif_image* decoded_image = nullptr;
  error = heif_decode_image(handle.get(), &decoded_image, heif_colorspace_RGB,
                            has_alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
  if (error.code != heif_error_Ok) return Failure(error, format);
  const std::unique_ptr<heif_image, ImageDeleter> image(decoded_image);
  int stride = 0;
  const uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  if (pixels == nullptr || heif_image_get_width(image.get(), heif_channel_interleaved) != width ||
      heif_image_get_height(image.get(), heif_channel_interleaved) != height) {
    return LoadError{LoadFailure::kDamaged,
                     QStringLiteral("The %1 data is damaged (the decoded picture is not the size stated)").arg(format)};
  }

  AreaResampler resampler(size, area, layout);
  if (!resampler.IsValid()) return OutOfMemory();
  std::vector<QRgb> row;
  if (has_alpha) row.resize(std::size_t(width));
  const bool premultiplied = heif_image_is_premultiplied_alpha(image.get()) != 0;
  for (int y = 0; y < height; ++y) {
    const uint8_t* line = pixels + qint64{stride} * y;
    if (!has_alpha) {
      resampler.AddRow(line);
      continue;
    }
    for (int x = 0; x < width; ++x) {
      const uint8_t* rgba = line + 4 * x;
      const QRgb pixel = qRgba(rgba[0], rgba[1], rgba[2], rgba[3]);
      row[std::size_t(x)] = premultiplied ? pixel : qPremultiply(pixel);
    }
    resampler.AddRow(row.data());
  }
  return resampler.TakePicture();
}

}  // namespace skyloom::picture
