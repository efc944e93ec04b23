// The streamed PNG decoder against libpng alone, on any bytes: both give the same picture or the same
// reason, so a file the streamed decoder takes never loads where libpng would refuse it, nor differently.
// Each input goes in as it is and once more with every chunk's CRC made to match, so that changes to a
// chunk's contents reach past the CRC check of both decoders.
#include <QImage>

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "picture/formats/qimage_edge.h"
#include "picture/formats/png/png_decoder.h"
#include "picture/formats/png/png_layout.h"

namespace {

std::uint32_t Be32(const std::uint8_t* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

std::vector<std::uint8_t> WithMatchingCrcs(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> png(data, data + size);
  for (std::size_t at = 8; size - at >= 12;) {
    const std::uint32_t length = Be32(png.data() + at);
    if (length > size - at - 12) break;
    const uLong crc = crc32(0, png.data() + at + 4, uInt(length + 4));
    for (int byte = 0; byte < 4; ++byte) png[at + 8 + length + byte] = std::uint8_t(crc >> (24 - 8 * byte));
    at += 12 + std::size_t{length};
  }
  return png;
}

void CompareDecoders(std::span<const unsigned char> bytes) {
  using skyloom::picture::DecodePng;
  using skyloom::picture::LoadError;
  using skyloom::picture::DecodeOutcome;
  const DecodeOutcome streamed = DecodePng({bytes, 0, {}});
  const DecodeOutcome by_libpng = DecodePng({bytes, 0, {}}, skyloom::picture::PngDecoders::kLibpngOnly);
  if (streamed.index() != by_libpng.index()) __builtin_trap();
  if (const auto* picture = std::get_if<skyloom::picture::DecodedPicture>(&streamed)) {
    if (picture->area != std::get<skyloom::picture::DecodedPicture>(by_libpng).area) __builtin_trap();
  } else if (std::get<LoadError>(streamed).reason != std::get<LoadError>(by_libpng).reason) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!skyloom::picture::LooksLikePng({data, size})) return 0;
  CompareDecoders({data, size});
  const std::vector<std::uint8_t> matching = WithMatchingCrcs(data, size);
  CompareDecoders(matching);
  return 0;
}
