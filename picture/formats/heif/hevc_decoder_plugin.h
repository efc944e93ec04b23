#pragma once

#include <cstdint>

namespace skyloom::picture {

// Has libheif decode HEVC pictures (HEIC) through libde265 with settings of this program's own while it
// lives: libde265 decodes straight into the planes of the image handed to libheif where it can, and a coded
// picture of more than `most_pixels` pixels is refused before libde265 makes room for it. libde265 is opened
// and the decoder registered on the first use; without libde265, libheif keeps its own HEVC decoder. The
// limit applies to decodes started on this thread, until the scope ends and the one before it is back.
class OwnHevcDecoderScope {
 public:
  explicit OwnHevcDecoderScope(std::uint64_t most_pixels);
  ~OwnHevcDecoderScope();
  OwnHevcDecoderScope(const OwnHevcDecoderScope&) = delete;
  OwnHevcDecoderScope& operator=(const OwnHevcDecoderScope&) = delete;

 private:
  std::uint64_t previous_most_pixels_;
};

// libde265's worker threads for the decodes that follow, 0 to decode on the calling thread and a negative
// number for the program's own choice; for tests and benchmarks that compare them.
void SetHevcDecoderThreadsForTesting(int threads);

}  // namespace skyloom::picture
