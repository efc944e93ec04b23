#pragma once

#include <cstdint>

namespace skyloom::picture {

// Has libheif decode AV1 pictures (AVIF) through dav1d with settings of this program's own: no frame
// threading, whose per-frame buffers made a 12 MP AVIF take 116 MiB at the peak against 53 MiB without
// them (and it was no faster for a single picture), and at most `most_pixels` pixels a frame. dav1d is
// opened on the first call; without it, libheif keeps its own AV1 decoders. Call before each AVIF decode
// on this thread; the limit applies to decodes on this thread only.
void UseOwnAv1Decoder(std::uint64_t most_pixels);

}  // namespace skyloom::picture
