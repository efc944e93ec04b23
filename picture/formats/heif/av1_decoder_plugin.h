#pragma once

#include <cstdint>

namespace skyloom::picture {

// Has libheif decode AV1 pictures (AVIF) through dav1d with settings of this program's own while it lives:
// no frame threading, whose per-frame buffers made a 12 MP AVIF take 116 MiB at the peak against 53 MiB
// without them (and it was no faster for a single picture), and at most `most_pixels` pixels a frame. dav1d
// is opened on the first use; without it, libheif keeps its own AV1 decoders. The limit applies to decodes
// on this thread, until the scope ends and the one before it is back.
class OwnAv1DecoderScope {
 public:
  explicit OwnAv1DecoderScope(std::uint64_t most_pixels);
  ~OwnAv1DecoderScope();
  OwnAv1DecoderScope(const OwnAv1DecoderScope&) = delete;
  OwnAv1DecoderScope& operator=(const OwnAv1DecoderScope&) = delete;

 private:
  std::uint64_t previous_most_pixels_;
};

}  // namespace skyloom::picture
