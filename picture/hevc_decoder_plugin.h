#pragma once

#include <cstdint>

namespace skyloom::picture {

// Has libheif decode HEVC pictures (HEIC) through libde265 with settings of this program's own: libde265
// decodes straight into the planes of the image handed to libheif, so the picture is never copied (unless
// its coded size is cropped), and a coded picture of more than `most_pixels` pixels is refused before
// libde265 makes room for it. libde265 is opened on the first call; without it, libheif keeps its own
// HEVC decoder. Call before each HEIC decode on this thread; the limit applies to decodes started on this
// thread only.
void UseOwnHevcDecoder(std::uint64_t most_pixels);

// libde265's worker threads for the decodes that follow, 0 to decode on the calling thread and a negative
// number for the program's own choice; for tests and benchmarks that compare them.
void SetHevcDecoderThreadsForTesting(int threads);

}  // namespace skyloom::picture
