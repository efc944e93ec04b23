#pragma once

namespace skyloom::picture {

// Has libheif decode the AV1 pictures (AVIF) it decodes itself through the program's DecodeAv1Planes,
// each frame limited to CodecPluginLimit's pixels. Registered on the first call, once dav1d is there;
// without dav1d, libheif keeps its own AV1 decoders.
void RegisterAv1DecoderPlugin();

}  // namespace skyloom::picture
