#include "picture/formats/heif/av1_decoder_plugin.h"

#include <libheif/heif_plugin.h>

#include <cstring>
#include <mutex>
#include <new>
#include <variant>
#include <vector>

#include "picture/formats/heif/av1_decoder.h"
#include "picture/formats/heif/codec_plugin_limit.h"
#include "picture/libraries/dav1d_library.h"
#include "picture/libraries/heif_library.h"

namespace skyloom::picture {
namespace {

// One picture's coded data, gathered from libheif and decoded at once.
struct Decoder {
  std::vector<std::uint8_t> data;
  Av1Settings settings;
};

heif_error Success() { return {heif_error_Ok, heif_suberror_Unspecified, "Success"}; }
heif_error NoMemory() { return {heif_error_Memory_allocation_error, heif_suberror_Unspecified, "out of memory"}; }

const char* PluginName() { return "dav1d, one frame at a time"; }

// Above libheif's own AV1 decoders, so that AV1 pictures come here.
int Priority(heif_compression_format format) { return format == heif_compression_AV1 ? 200 : 0; }

heif_error NewDecoder(void** opaque) {
  auto* decoder = new (std::nothrow) Decoder;
  if (decoder == nullptr) return NoMemory();
  decoder->settings.most_pixels = CodecPluginLimit::Current();
  decoder->settings.strict = false;
  *opaque = decoder;
  return Success();
}

void FreeDecoder(void* decoder) { delete static_cast<Decoder*>(decoder); }

heif_error PushData(void* decoder, const void* data, size_t size) {
  auto& bytes = static_cast<Decoder*>(decoder)->data;
  try {
    bytes.insert(bytes.end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
  } catch (const std::bad_alloc&) {
    return NoMemory();
  }
  return Success();
}

void SetStrict(void* decoder, int strict) { static_cast<Decoder*>(decoder)->settings.strict = strict != 0; }

// Copies the planes into a new libheif image with the colour description of the coded sequence.
heif_error CopyPicture(const DecodedPlanes& planes, heif_image** out) {
  const heif_chroma chroma = planes.grey                  ? heif_chroma_monochrome
                             : planes.chroma_shift_y == 1 ? heif_chroma_420
                             : planes.chroma_shift_x == 1 ? heif_chroma_422
                                                          : heif_chroma_444;
  heif_image* image = nullptr;
  heif_error error = Heif().heif_image_create(
      planes.width, planes.height, planes.grey ? heif_colorspace_monochrome : heif_colorspace_YCbCr, chroma, &image);
  if (error.code != heif_error_Ok) return error;
  const heif_channel channels[] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
  const std::size_t sample_bytes = planes.bits > 8 ? 2 : 1;
  for (int plane = 0; plane < (planes.grey ? 1 : 3); ++plane) {
    const DecodedPlanes::Plane& source = planes.planes[plane];
    error = Heif().heif_image_add_plane(image, channels[plane], source.width, source.height, planes.bits);
    int stride = 0;
    std::uint8_t* target =
        error.code == heif_error_Ok ? Heif().heif_image_get_plane(image, channels[plane], &stride) : nullptr;
    if (target == nullptr) {
      Heif().heif_image_release(image);
      return error.code != heif_error_Ok ? error : NoMemory();
    }
    for (int y = 0; y < source.height; ++y) {
      std::memcpy(target + std::ptrdiff_t{stride} * y, source.samples + source.stride * y,
                  std::size_t(source.width) * sample_bytes);
    }
  }
  if (planes.stream_encoding) {
    heif_color_profile_nclx* nclx = Heif().heif_nclx_color_profile_alloc();
    if (nclx != nullptr) {
      const auto* picture = static_cast<const Dav1dPicture*>(planes.owner.get());
      (void)Heif().heif_nclx_color_profile_set_matrix_coefficients(nclx, std::uint16_t(picture->seq_hdr->mtrx));
      (void)Heif().heif_nclx_color_profile_set_color_primaries(nclx, std::uint16_t(picture->seq_hdr->pri));
      (void)Heif().heif_nclx_color_profile_set_transfer_characteristics(nclx, std::uint16_t(picture->seq_hdr->trc));
      nclx->full_range_flag = std::uint8_t(picture->seq_hdr->color_range != 0);
      (void)Heif().heif_image_set_nclx_color_profile(image, nclx);
      Heif().heif_nclx_color_profile_free(nclx);
    }
  }
  *out = image;
  return Success();
}

heif_error DecodeImage(void* opaque, heif_image** out) {
  auto* decoder = static_cast<Decoder*>(opaque);
  std::variant<DecodedPlanes, heif_error> decoded = DecodeAv1Planes({decoder->data}, decoder->settings);
  if (const auto* error = std::get_if<heif_error>(&decoded)) return *error;
  return CopyPicture(std::get<DecodedPlanes>(decoded), out);
}

const heif_decoder_plugin kPlugin{
    3,         PluginName, nullptr,     nullptr,   Priority, NewDecoder, FreeDecoder, PushData, DecodeImage,
    SetStrict, "skyloom-dav1d",
};

}  // namespace

void RegisterAv1DecoderPlugin() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    if (LoadDav1dLibrary() != nullptr) (void)Heif().heif_register_decoder_plugin(&kPlugin);
  });
}

}  // namespace skyloom::picture
