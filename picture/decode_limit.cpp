/*
 * Builds the two memory refusals of a decode, both of kind kTooLarge: one from an estimate, before
 * the work, and one for an allocation that failed during it.
 */
#include "picture/decode_limit.h"

#include <QString>

namespace skyloom::picture {
namespace {

constexpr qint64 kMebibyte = qint64{1} << 20;

}  // namespace

std::optional<LoadError> CheckDecodeMemory(QSize size, qint64 bytes_needed) {
  // An estimate of exactly the limit still passes. The size plays no part in the decision and is
  // used only in the message.
  if (bytes_needed <= kDecodeMemoryLimit) return std::nullopt;
  return LoadError{LoadFailure::kTooLarge,
                   QStringLiteral("The picture is too large: decoding its %1 x %2 pixels would need more than the "
                                  "%3 MiB of memory allowed")
                       .arg(size.width())
                       .arg(size.height())
                       .arg(kDecodeMemoryLimit / kMebibyte)};
}

LoadError OutOfMemory() {
  return {LoadFailure::kTooLarge, QStringLiteral("There is not enough memory to decode the picture")};
}

}  // namespace skyloom::picture
