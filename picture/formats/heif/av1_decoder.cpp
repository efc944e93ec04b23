#include "picture/formats/heif/av1_decoder.h"

#include <QThread>

#include <dav1d/dav1d.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>

#include "picture/libraries/dav1d_library.h"

namespace skyloom::picture {
namespace {

// dav1d's decoding threads, as for the other decoders that spread their work.
constexpr int kMostThreads = 4;

heif_error DecoderError() {
  return {heif_error_Decoder_plugin_error, heif_suberror_Unspecified, "dav1d cannot decode it"};
}
heif_error NoMemory() { return {heif_error_Memory_allocation_error, heif_suberror_Unspecified, "out of memory"}; }

// The data stays the caller's; dav1d only reads it.
void KeepData(const std::uint8_t* /*data*/, void* /*cookie*/) {}

// dav1d's picture as planes, which keep it.
DecodedPlanes PlanesOf(std::unique_ptr<Dav1dPicture> picture) {
  const Dav1dPictureParameters& frame = picture->p;
  DecodedPlanes planes;
  planes.width = frame.w;
  planes.height = frame.h;
  planes.bits = frame.bpc;
  planes.grey = frame.layout == DAV1D_PIXEL_LAYOUT_I400;
  planes.chroma_shift_x = frame.layout == DAV1D_PIXEL_LAYOUT_I420 || frame.layout == DAV1D_PIXEL_LAYOUT_I422 ? 1 : 0;
  planes.chroma_shift_y = frame.layout == DAV1D_PIXEL_LAYOUT_I420 ? 1 : 0;
  for (int plane = 0; plane < (planes.grey ? 1 : 3); ++plane) {
    DecodedPlanes::Plane& samples = planes.planes[plane];
    samples.samples = static_cast<const std::uint8_t*>(picture->data[plane]);
    samples.stride = picture->stride[plane > 0 ? 1 : 0];
    const int shift_x = plane > 0 ? planes.chroma_shift_x : 0;
    const int shift_y = plane > 0 ? planes.chroma_shift_y : 0;
    samples.width = (frame.w + (1 << shift_x) - 1) >> shift_x;
    samples.height = (frame.h + (1 << shift_y) - 1) >> shift_y;
  }
  if (picture->seq_hdr != nullptr) {
    planes.stream_encoding = YCbCrEncoding{int(picture->seq_hdr->mtrx), picture->seq_hdr->color_range != 0};
  }
  planes.owner = std::shared_ptr<Dav1dPicture>(picture.release(), [](Dav1dPicture* held) {
    LoadDav1dLibrary()->dav1d_picture_unref(held);
    delete held;
  });
  return planes;
}

}  // namespace

std::variant<DecodedPlanes, heif_error> DecodeAv1Planes(const std::vector<std::span<const std::uint8_t>>& chunks,
                                                        const Av1Settings& settings) {
  const Dav1dLibrary* dav1d = LoadDav1dLibrary();
  if (dav1d == nullptr || chunks.empty()) return DecoderError();
  Dav1dSettings options;
  dav1d->dav1d_default_settings(&options);
  options.n_threads = std::clamp(QThread::idealThreadCount(), 1, kMostThreads);
  options.max_frame_delay = 1;
  options.all_layers = 0;
  options.strict_std_compliance = settings.strict ? 1 : 0;
  // dav1d's own notes on damaged data (an unknown OBU type) would reach the terminal from its threads; the
  // user reads the program's sentence instead.
  options.logger.callback = nullptr;
  // A frame larger than the picture states is refused before dav1d makes room for it.
  options.frame_size_limit = unsigned(std::min<std::uint64_t>(settings.most_pixels, 0xFFFFFFFFu));
  Dav1dContext* context = nullptr;
  if (dav1d->dav1d_open(&context, &options) != 0) return NoMemory();
  std::unique_ptr<Dav1dPicture> picture(new (std::nothrow) Dav1dPicture{});
  if (!picture) {
    dav1d->dav1d_close(&context);
    return NoMemory();
  }
  int result = DAV1D_ERR(EAGAIN);
  for (const std::span<const std::uint8_t> chunk : chunks) {
    Dav1dData data{};
    if (chunk.empty()) continue;
    if (dav1d->dav1d_data_wrap(&data, chunk.data(), chunk.size(), KeepData, nullptr) != 0) {
      dav1d->dav1d_close(&context);
      return NoMemory();
    }
    while (data.sz > 0) {
      result = dav1d->dav1d_send_data(context, &data);
      if (result < 0 && result != DAV1D_ERR(EAGAIN)) break;
      result = dav1d->dav1d_get_picture(context, picture.get());
      if (result != DAV1D_ERR(EAGAIN)) break;
    }
    dav1d->dav1d_data_unref(&data);
    if (result != DAV1D_ERR(EAGAIN)) break;
  }
  // All data sent and no picture out yet: what is still in flight comes out now.
  if (result == DAV1D_ERR(EAGAIN)) result = dav1d->dav1d_get_picture(context, picture.get());
  dav1d->dav1d_close(&context);
  if (result != 0) return DecoderError();
  return PlanesOf(std::move(picture));
}

}  // namespace skyloom::picture
