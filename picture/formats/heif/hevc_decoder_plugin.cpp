#include "picture/formats/heif/hevc_decoder_plugin.h"

#include <libheif/heif_plugin.h>

#include <mutex>
#include <new>

#include "picture/formats/heif/codec_plugin_limit.h"
#include "picture/formats/heif/hevc_decoder.h"
#include "picture/libraries/de265_library.h"
#include "picture/libraries/heif_library.h"

namespace skyloom::picture {
namespace {

heif_error Success() { return {heif_error_Ok, heif_suberror_Unspecified, "Success"}; }
heif_error NoMemory() { return {heif_error_Memory_allocation_error, heif_suberror_Unspecified, "out of memory"}; }

const char* PluginName() { return "libde265, straight into libheif's image"; }

// Above libheif's own HEVC decoder, so that HEVC pictures come here.
int Priority(heif_compression_format format) { return format == heif_compression_HEVC ? 200 : 0; }

heif_error NewDecoder(void** opaque) {
  // Made on the thread that starts the decode, whose limit it keeps: libde265's threads ask for buffers too.
  HevcSettings settings;
  settings.most_pixels = CodecPluginLimit::Current();
  settings.strict = false;
  auto* decoder = new (std::nothrow) HevcDecoder(settings);
  if (decoder == nullptr || !decoder->IsValid()) {
    delete decoder;
    return NoMemory();
  }
  *opaque = decoder;
  return Success();
}

void FreeDecoder(void* decoder) { delete static_cast<HevcDecoder*>(decoder); }

void SetStrict(void* decoder, int strict) { static_cast<HevcDecoder*>(decoder)->SetStrict(strict != 0); }

// libheif hands over the parameter sets and then the picture's units, each after its size in four
// big-endian bytes.
heif_error PushData(void* decoder, const void* data, size_t size) {
  return static_cast<HevcDecoder*>(decoder)->PushSizedUnits({static_cast<const std::uint8_t*>(data), size});
}

heif_error DecodeImage(void* decoder, heif_image** out) { return static_cast<HevcDecoder*>(decoder)->Decode(out); }

const heif_decoder_plugin kPlugin{
    3,           PluginName, nullptr,     nullptr,   Priority,           NewDecoder,
    FreeDecoder, PushData,   DecodeImage, SetStrict, "skyloom-libde265",
};

}  // namespace

void RegisterHevcDecoderPlugin() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    if (LoadDe265Library() != nullptr) (void)Heif().heif_register_decoder_plugin(&kPlugin);
  });
}

}  // namespace skyloom::picture
