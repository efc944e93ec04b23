/*
 * Runs one plain decode per call through libheif, libjxl, LibRaw, libwebp or the program's own
 * HEVC decoder, with no state kept between calls. The functions that take a path map the file
 * first and let the library read from the mapping, so `mapped` is declared before the decoder and
 * outlives it. The two that take a span rely on the caller to keep the bytes alive during the
 * call. Each reads a few decoded values for its result, and -1 stands for failure.
 */
#include "bench/picture/library_floors.h"

#include <QFile>

#include <jxl/decode.h>
#include <jxl/decode_cxx.h>
#include <jxl/thread_parallel_runner_cxx.h>
#include <libheif/heif.h>
#include <libraw/libraw.h>
#include <webp/decode.h>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "bench/picture/mapped_file.h"
#include "picture/area_size.h"
#include "picture/formats/heif/heif_coded_item.h"
#include "picture/formats/heif/heif_grid_reader.h"
#include "picture/formats/heif/hevc_decoder.h"
#include "picture/pipeline/area_resampler.h"

namespace skyloom::bench {

std::int64_t DecodeHeifFullSize(const QString& path) {
  const MappedFile mapped(path);
  if (mapped.data == nullptr) return -1;
  heif_context* context = heif_context_alloc();
  std::int64_t sum = -1;
  heif_image_handle* handle = nullptr;
  heif_image* image = nullptr;
  // The && chain stops at the first failing step, which leaves `handle` or `image` null; libheif's
  // release functions accept null, so one cleanup path serves success and failure. The context
  // refers to the mapped bytes without copying them.
  if (heif_context_read_from_memory_without_copy(context, mapped.data, mapped.size(), nullptr).code == heif_error_Ok &&
      heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok &&
      heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code ==
          heif_error_Ok) {
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    // Adds the first byte and byte 300 of row 100, the red of column 100 at 3 bytes a pixel. The
    // picture therefore needs at least 101 rows and columns. Rows are `stride` bytes apart, which
    // may be more than 3 x width.
    sum = plane[0] + plane[stride * 100 + 300];
  }
  heif_image_release(image);
  heif_image_handle_release(handle);
  heif_context_free(context);
  return sum;
}

std::int64_t DecodeHeifWholeToArea(std::span<const unsigned char> data) {
  heif_context* context = heif_context_alloc();
  std::int64_t sum = -1;
  heif_image_handle* handle = nullptr;
  heif_image* image = nullptr;
  if (heif_context_read_from_memory_without_copy(context, data.data(), data.size(), nullptr).code == heif_error_Ok &&
      heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok &&
      heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code ==
          heif_error_Ok) {
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    const picture::PixelSize size(heif_image_get_primary_width(image), heif_image_get_primary_height(image));
    picture::AreaResampler resampler(size, picture::PixelSize(picture::kAreaWidth, picture::kAreaHeight),
                                     picture::AreaResampler::kRgb);
    // Rows go in from top to bottom, all of them, before TakePicture. The ptrdiff_t product keeps
    // the offset from overflowing an int in a very large picture.
    for (int y = 0; y < size.height(); ++y) resampler.AddRow(plane + std::ptrdiff_t{stride} * y);
    const picture::Raster area = resampler.TakePicture();
    sum = area.IsNull() ? -1 : std::int64_t{area.Row(100)[300]};
  }
  heif_image_release(image);
  heif_image_handle_release(handle);
  heif_context_free(context);
  return sum;
}

std::int64_t DecodeHevcPlanesOf(std::span<const unsigned char> data, int threads) {
  const std::optional<picture::HeifMeta> meta = picture::ReadHeifMeta(data);
  const picture::HeifItem* item = meta ? meta->Item(meta->primary) : nullptr;
  const std::optional<picture::HeifCodedItem> coded = item != nullptr ? picture::CodedItemOf(*item) : std::nullopt;
  if (!coded || coded->codec != picture::HeifCodedItem::Codec::kHevc) return -1;
  // The configuration's units come first, since the decoder needs the parameter sets before the
  // slices that refer to them. The vector holds views, so the bytes behind them must last until
  // the decode returns.
  std::vector<std::span<const std::uint8_t>> units = coded->configuration;
  // Each unit follows its length, 4 bytes with the highest first: 00 00 00 05 at 0 gives the unit
  // at bytes 4 to 8 and the next length at 9. A length that runs past the end is cut to what is
  // left, and the loop then stops.
  for (std::size_t at = 0; at + 4 <= coded->data.size();) {
    const std::size_t size = std::size_t(coded->data[at]) << 24 | std::size_t(coded->data[at + 1]) << 16 |
                             std::size_t(coded->data[at + 2]) << 8 | coded->data[at + 3];
    units.push_back(coded->data.subspan(at + 4, std::min(size, coded->data.size() - at - 4)));
    at += 4 + size;
  }
  picture::HevcSettings settings;
  settings.worker_threads = threads;
  const std::variant<picture::DecodedPlanes, heif_error> decoded = picture::DecodeHevcPlanes(units, settings);
  const auto* planes = std::get_if<picture::DecodedPlanes>(&decoded);
  return planes == nullptr ? -1 : std::int64_t{planes->planes[0].samples[0]} + planes->width;
}

std::int64_t DecodeJxlFullSize(const QString& path, int threads) {
  const MappedFile mapped(path);
  if (mapped.data == nullptr) return -1;
  const JxlDecoderPtr decoder = JxlDecoderMake(nullptr);
  JxlThreadParallelRunnerPtr runner;
  if (threads > 0) {
    runner = JxlThreadParallelRunnerMake(nullptr, std::size_t(threads));
    JxlDecoderSetParallelRunner(decoder.get(), JxlThreadParallelRunner, runner.get());
  }
  JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_FULL_IMAGE);
  JxlDecoderSetInput(decoder.get(), mapped.data, mapped.size());
  // Tells libjxl that no more bytes will come, so a truncated file ends in the default case below.
  JxlDecoderCloseInput(decoder.get());
  const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  std::vector<uint8_t> pixels;
  for (;;) {
    switch (JxlDecoderProcessInput(decoder.get())) {
      case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
        std::size_t size = 0;
        JxlDecoderImageOutBufferSize(decoder.get(), &format, &size);
        // At 4000 x 3000 this is 36000000 bytes. The decoder writes into the vector until
        // JXL_DEC_FULL_IMAGE, so it must not be resized in between.
        pixels.resize(size);
        JxlDecoderSetImageOutBuffer(decoder.get(), &format, pixels.data(), size);
        break;
      }
      case JXL_DEC_FULL_IMAGE:
        // Returning at the first full image leaves any later frames of an animation undecoded.
        return pixels[0] + pixels[pixels.size() / 2];
      default:
        return -1;
    }
  }
}

std::int64_t DevelopRaw(const QString& path, RawSize size) {
  const MappedFile mapped(path);
  if (mapped.data == nullptr) return -1;
  const auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
  // Half size makes one pixel of each 2 x 2 cell of the colour filter instead of interpolating:
  // 4000 x 3000 becomes 2000 x 1500. The parameters must be set before dcraw_process, which reads
  // them.
  raw->imgdata.params.half_size = size == RawSize::kHalf ? 1 : 0;
  raw->imgdata.params.use_camera_wb = 1;
  raw->imgdata.params.output_bps = 8;
  if (raw->open_buffer(mapped.data, mapped.size()) != LIBRAW_SUCCESS || raw->unpack() != LIBRAW_SUCCESS ||
      raw->dcraw_process() != LIBRAW_SUCCESS) {
    return -1;
  }
  int code = 0;
  libraw_processed_image_t* image = raw->dcraw_make_mem_image(&code);
  if (image == nullptr) return -1;
  const std::int64_t sum = image->data[0] + image->data[image->data_size / 2];
  // The image is a separate allocation that the LibRaw object does not free, so it is released
  // here, after the checksum has read it.
  LibRaw::dcraw_clear_mem(image);
  return sum;
}

std::int64_t DecodeWebpWithLibwebp(const QString& path, WebpSize size, bool threads) {
  const MappedFile mapped(path);
  if (mapped.data == nullptr) return -1;
  WebPDecoderConfig config;
  // Resets the whole config, so the settings below must come after it. The output buffer is left
  // for libwebp to allocate, hence WebPFreeDecBuffer at the end.
  if (!WebPInitDecoderConfig(&config)) return -1;
  config.output.colorspace = MODE_RGB;
  config.options.use_threads = threads ? 1 : 0;
  if (size == WebpSize::kArea) {
    config.options.use_scaling = 1;
    config.options.scaled_width = 640;
    config.options.scaled_height = 480;
  }
  if (WebPDecode(mapped.data, mapped.size(), &config) != VP8_STATUS_OK) return -1;
  const std::uint8_t* rows = config.output.u.RGBA.rgba;
  const std::int64_t sum = rows[0] + rows[config.output.u.RGBA.stride * 100 + 300];
  WebPFreeDecBuffer(&config.output);
  return sum;
}

}  // namespace skyloom::bench
