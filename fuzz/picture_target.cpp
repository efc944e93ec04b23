// The picture loader as the window and convert use it, on any bytes.
#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "picture/picture_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return 0;
  const skyloom::picture::LoadResult result = skyloom::picture::LoadPicture(buffer);
  // A loaded picture is always the whole area; anything else is a fault worth stopping for.
  if (result.IsLoaded() && (result.picture.Width() != skyloom::picture::kAreaWidth ||
                            result.picture.Height() != skyloom::picture::kAreaHeight)) {
    __builtin_trap();
  }
  if (!result.IsLoaded() && result.error->reason.isEmpty()) __builtin_trap();
  return 0;
}
