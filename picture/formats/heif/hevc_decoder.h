#pragma once

#include <libheif/heif.h>

#include <cstdint>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "picture/formats/heif/decoded_planes.h"

namespace skyloom::picture {

// How the program decodes an HEVC picture.
struct HevcSettings {
  static constexpr int kProgramsChoice = -1;
  // A coded picture that shows more pixels, or is padded by a coding block or more, is refused before
  // libde265 makes room for it; 0 allows any number.
  std::uint64_t most_pixels = 0;
  // libde265's worker threads; 0 decodes on the calling thread.
  int worker_threads = kProgramsChoice;
  // A colour description without meaning refuses the picture rather than being left out.
  bool strict = true;
};

// The program's own HEVC decoding through libde265, which needs LoadDe265Library(). libde265 decodes
// straight into the planes of a libheif image where it can; a picture it filters on the calling thread
// comes out in its own memory and is copied.
class HevcDecoder {
 public:
  explicit HevcDecoder(const HevcSettings& settings);
  ~HevcDecoder();
  HevcDecoder(const HevcDecoder&) = delete;
  HevcDecoder& operator=(const HevcDecoder&) = delete;

  // Whether libde265 made its decoder; without it every call fails for want of memory.
  [[nodiscard]] bool IsValid() const;
  void SetStrict(bool strict);

  // Units to decode, each after its size in four big-endian bytes, as libheif hands them over.
  [[nodiscard]] heif_error PushSizedUnits(std::span<const std::uint8_t> units);
  // One unit, its two header bytes first. libde265 keeps a copy.
  [[nodiscard]] heif_error PushUnit(std::span<const std::uint8_t> unit);

  // Decodes every picture pushed and gives the last one, as libheif's own decoder does: a libheif image in
  // the layout it is coded in (YCbCr at its chroma, or monochrome), cropped to what it shows, with the
  // sequence's colour description. At most once.
  [[nodiscard]] heif_error Decode(heif_image** out);

  // Decode, the picture as its planes. libde265's own picture, which it puts out when it filters on the
  // calling thread, is read where it is, `self` (this decoder) kept with the planes for as long as they
  // are; a picture decoded into the program's buffers is handed over as Decode hands it over.
  [[nodiscard]] std::variant<DecodedPlanes, heif_error> DecodePlanes(const std::shared_ptr<HevcDecoder>& self);

  // What libde265's callbacks see of the decoder.
  struct State;

 private:
  // Decodes every picture; the last is kept as libde265 put it out when `keep_own_picture` allows and it
  // lies in libde265's own memory, the decoder kept too, and otherwise the decoder is freed.
  [[nodiscard]] heif_error DecodeAll(bool keep_own_picture);
  // The picture DecodeAll decoded as an image, when it kept none.
  [[nodiscard]] heif_error TakeImage(heif_image** out);

  std::unique_ptr<State> state_;
};

// The HEVC units `units` (parameter sets first, each without a size), decoded with `settings` into planes.
[[nodiscard]] std::variant<DecodedPlanes, heif_error> DecodeHevcPlanes(
    const std::vector<std::span<const std::uint8_t>>& units, const HevcSettings& settings);

// The planes of `image`, a picture HevcDecoder made, which they own from then on; nothing, the image
// released, for an image of another layout.
[[nodiscard]] std::optional<DecodedPlanes> PlanesOfHevcImage(heif_image* image);

}  // namespace skyloom::picture
