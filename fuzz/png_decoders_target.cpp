// The streamed PNG decoder against libpng alone, on any bytes: both give the same picture or the same
// reason, so a file the streamed decoder takes never loads where libpng would refuse it, nor differently.
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>

#include "picture/png_decoder.h"
#include "picture/png_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using skyloom::picture::DecodePng;
  using skyloom::picture::LoadError;
  using skyloom::picture::PngDecoders;
  const std::span<const unsigned char> bytes(data, size);
  if (!skyloom::picture::LooksLikePng(bytes)) return 0;
  const std::variant<QImage, LoadError> streamed = DecodePng(bytes, 0);
  const std::variant<QImage, LoadError> by_libpng = DecodePng(bytes, 0, PngDecoders::kLibpngOnly);
  if (streamed.index() != by_libpng.index()) __builtin_trap();
  if (const auto* picture = std::get_if<QImage>(&streamed)) {
    if (*picture != std::get<QImage>(by_libpng)) __builtin_trap();
  } else if (std::get<LoadError>(streamed).reason != std::get<LoadError>(by_libpng).reason) {
    __builtin_trap();
  }
  return 0;
}
