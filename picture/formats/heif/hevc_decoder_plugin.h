#pragma once

namespace skyloom::picture {

// Has libheif decode the HEVC pictures (HEIC) it decodes itself through the program's HevcDecoder, each
// coded picture limited to CodecPluginLimit's pixels. Registered on the first call, once libde265 is
// there; without libde265, libheif keeps its own HEVC decoder.
void RegisterHevcDecoderPlugin();

}  // namespace skyloom::picture
