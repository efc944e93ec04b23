/*
 * Lets libheif decode AV1 through dav1d by way of a table of C callbacks. libheif makes a Decoder,
 * pushes the coded bytes into it and then asks for an image; nothing is decoded until that last
 * call, which opens a dav1d context, takes one picture from it and copies that into a libheif
 * image. The scope class registers the table and sets a thread-local pixel limit, which
 * DecodeImage passes on to dav1d.
 */
#include "picture/formats/heif/av1_decoder_plugin.h"

#include <QThread>

#include <dav1d/dav1d.h>
#include <libheif/heif_plugin.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "picture/libraries/dav1d_library.h"
#include "picture/libraries/heif_library.h"

namespace skyloom::picture {
namespace {

// dav1d's decoding threads, as for the other decoders that spread their work.
constexpr int kMostThreads = 4;

// 0 outside every scope: no limit of the program's own, as with libheif's own decoders.
thread_local std::uint64_t most_frame_pixels = 0;

// One picture's coded data, gathered from libheif and decoded at once.
struct Decoder {
  // Grows with each push. dav1d reads it in place during DecodeImage, so it must not change while
  // a context is open.
  std::vector<std::uint8_t> data;
  bool strict = false;
};

heif_error Success() { return {heif_error_Ok, heif_suberror_Unspecified, "Success"}; }
heif_error DecoderError() { return {heif_error_Decoder_plugin_error, heif_suberror_Unspecified, "dav1d cannot decode it"}; }
heif_error NoMemory() { return {heif_error_Memory_allocation_error, heif_suberror_Unspecified, "out of memory"}; }

const char* PluginName() { return "dav1d, one frame at a time"; }

// Above libheif's own AV1 decoders, so that AV1 pictures come here.
int Priority(heif_compression_format format) { return format == heif_compression_AV1 ? 200 : 0; }

// Allocates with nothrow and reports a null as an error code, since an exception must not pass
// through libheif's C interface.
heif_error NewDecoder(void** decoder) {
  *decoder = new (std::nothrow) Decoder;
  return *decoder != nullptr ? Success() : NoMemory();
}

void FreeDecoder(void* decoder) { delete static_cast<Decoder*>(decoder); }

// Appends, so data pushed in several pieces is decoded as one run in the order of the calls. A
// failed allocation becomes an error code here.
heif_error PushData(void* decoder, const void* data, size_t size) {
  auto& bytes = static_cast<Decoder*>(decoder)->data;
  try {
    bytes.insert(bytes.end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
  } catch (const std::bad_alloc&) {
    return NoMemory();
  }
  return Success();
}

void SetStrict(void* decoder, int strict) { static_cast<Decoder*>(decoder)->strict = strict != 0; }

// The data stays the decoder's; dav1d only reads it.
void KeepData(const std::uint8_t* /*data*/, void* /*cookie*/) {}

// Copies dav1d's planes into a new libheif image with the colour description of the coded sequence.
heif_error CopyPicture(const Dav1dPicture& picture, heif_image** out) {
  const Dav1dPictureParameters& frame = picture.p;
  const bool grey = frame.layout == DAV1D_PIXEL_LAYOUT_I400;
  const heif_chroma chroma = grey                                       ? heif_chroma_monochrome
                             : frame.layout == DAV1D_PIXEL_LAYOUT_I420 ? heif_chroma_420
                             : frame.layout == DAV1D_PIXEL_LAYOUT_I422 ? heif_chroma_422
                                                                        : heif_chroma_444;
  heif_image* image = nullptr;
  heif_error error = Heif().heif_image_create(
      frame.w, frame.h, grey ? heif_colorspace_monochrome : heif_colorspace_YCbCr, chroma, &image);
  if (error.code != heif_error_Ok) return error;
  const heif_channel channels[] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
  const std::size_t sample_bytes = frame.bpc > 8 ? 2 : 1;
  for (int plane = 0; plane < (grey ? 1 : 3); ++plane) {
    int width = frame.w;
    int height = frame.h;
    // Odd sizes round up, so that the last column and row have their chroma: a 4:2:0 picture of 5
    // by 3 pixels has chroma planes of 3 by 2.
    if (plane > 0 && chroma != heif_chroma_444) width = (width + 1) / 2;
    if (plane > 0 && chroma == heif_chroma_420) height = (height + 1) / 2;
    error = Heif().heif_image_add_plane(image, channels[plane], width, height, frame.bpc);
    int stride = 0;
    std::uint8_t* target =
        error.code == heif_error_Ok ? Heif().heif_image_get_plane(image, channels[plane], &stride) : nullptr;
    // Either call may have failed; the image with the planes added so far is released, and `out`
    // stays untouched.
    if (target == nullptr) {
      Heif().heif_image_release(image);
      return error.code != heif_error_Ok ? error : NoMemory();
    }
    const auto* source = static_cast<const std::uint8_t*>(picture.data[plane]);
    const std::ptrdiff_t source_stride = picture.stride[plane > 0 ? 1 : 0];
    // Row by row, because the two strides may differ.
    for (int y = 0; y < height; ++y) {
      std::memcpy(target + std::ptrdiff_t{stride} * y, source + source_stride * y, std::size_t(width) * sample_bytes);
    }
  }
  if (picture.seq_hdr != nullptr) {
    heif_color_profile_nclx* nclx = Heif().heif_nclx_color_profile_alloc();
    if (nclx != nullptr) {
      (void)Heif().heif_nclx_color_profile_set_matrix_coefficients(nclx, std::uint16_t(picture.seq_hdr->mtrx));
      (void)Heif().heif_nclx_color_profile_set_color_primaries(nclx, std::uint16_t(picture.seq_hdr->pri));
      (void)Heif().heif_nclx_color_profile_set_transfer_characteristics(nclx, std::uint16_t(picture.seq_hdr->trc));
      nclx->full_range_flag = std::uint8_t(picture.seq_hdr->color_range != 0);
      (void)Heif().heif_image_set_nclx_color_profile(image, nclx);
      Heif().heif_nclx_color_profile_free(nclx);
    }
  }
  *out = image;
  return Success();
}

heif_error DecodeImage(void* opaque, heif_image** out) {
  const Dav1dLibrary* dav1d = LoadDav1dLibrary();
  auto* decoder = static_cast<Decoder*>(opaque);
  if (dav1d == nullptr || decoder->data.empty()) return DecoderError();
  Dav1dSettings settings;
  dav1d->dav1d_default_settings(&settings);
  settings.n_threads = std::clamp(QThread::idealThreadCount(), 1, kMostThreads);
  settings.max_frame_delay = 1;
  settings.all_layers = 0;
  settings.strict_std_compliance = decoder->strict ? 1 : 0;
  // A frame larger than the picture states is refused before dav1d makes room for it.
  settings.frame_size_limit = unsigned(std::min<std::uint64_t>(most_frame_pixels, 0xFFFFFFFFu));
  Dav1dContext* context = nullptr;
  if (dav1d->dav1d_open(&context, &settings) != 0) return NoMemory();
  Dav1dData data{};
  if (dav1d->dav1d_data_wrap(&data, decoder->data.data(), decoder->data.size(), KeepData, nullptr) != 0) {
    dav1d->dav1d_close(&context);
    return NoMemory();
  }
  Dav1dPicture picture{};
  int result = 0;
  // dav1d may take only part of the data, or answer EAGAIN until a picture is fetched, so sending
  // and fetching alternate. The loop ends with a picture, a real error or no data left; only the
  // first picture is taken.
  for (;;) {
    if (data.sz > 0) {
      result = dav1d->dav1d_send_data(context, &data);
      if (result < 0 && result != DAV1D_ERR(EAGAIN)) break;
    }
    result = dav1d->dav1d_get_picture(context, &picture);
    if (result != DAV1D_ERR(EAGAIN) || data.sz == 0) break;
  }
  // All data sent and no picture out yet: what is still in flight comes out now.
  if (result == DAV1D_ERR(EAGAIN)) result = dav1d->dav1d_get_picture(context, &picture);
  dav1d->dav1d_data_unref(&data);
  heif_error error = DecoderError();
  if (result == 0) {
    // The copy comes before the unref, which may free the planes it reads.
    error = CopyPicture(picture, out);
    dav1d->dav1d_picture_unref(&picture);
  }
  dav1d->dav1d_close(&context);
  return error;
}

// Filled by position in the order of libheif's struct; the two nulls are its optional init and
// deinit hooks. Static, since libheif keeps the pointer after registration.
const heif_decoder_plugin kPlugin{
    3,         PluginName, nullptr,     nullptr,   Priority, NewDecoder, FreeDecoder, PushData, DecodeImage,
    SetStrict, "skyloom-dav1d",
};

}  // namespace

// The initializer saves the old limit before the body replaces it, so scopes nest: inside a limit
// of 100 an inner 50 applies, then 100 again.
OwnAv1DecoderScope::OwnAv1DecoderScope(std::uint64_t most_pixels) : previous_most_pixels_(most_frame_pixels) {
  most_frame_pixels = most_pixels;
  static std::once_flag registered;
  // Runs a single time for the process, however many scopes or threads there are; when dav1d does
  // not load, registration is not tried again.
  std::call_once(registered, [] {
    if (LoadDav1dLibrary() != nullptr) (void)Heif().heif_register_decoder_plugin(&kPlugin);
  });
}

// Must run on the thread that made the scope, with nested scopes ending in reverse order, or the
// wrong limit comes back.
OwnAv1DecoderScope::~OwnAv1DecoderScope() { most_frame_pixels = previous_most_pixels_; }

}  // namespace skyloom::picture
