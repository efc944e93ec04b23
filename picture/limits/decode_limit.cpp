/*
 * Checks a decode's estimated bytes against the process budget and, inside a load, reserves them.
 * A refused picture leaves the budget untouched, while an accepted one may block until other loads
 * give memory back.
 */
#include "picture/limits/decode_limit.h"

#include <QString>

#include "picture/limits/memory_budget.h"

namespace skyloom::picture {
namespace {

constexpr qint64 kMebibyte = qint64{1} << 20;

}  // namespace

qint64 DecodeMemoryLimit() { return MemoryBudget::Process().Capacity(); }

std::optional<LoadError> CheckDecodeMemory(PixelSize size, qint64 bytes_needed) {
  return CheckDecodeMemory(size.width(), size.height(), bytes_needed);
}

std::optional<LoadError> CheckDecodeMemory(qint64 width, qint64 height, qint64 bytes_needed) {
  const qint64 limit = DecodeMemoryLimit();
  // A negative estimate is refused like one that is too large. With a limit of 1 GiB, exactly
  // 1073741824 bytes still pass, and one more gives an error that names 1024 MiB.
  if (bytes_needed < 0 || bytes_needed > limit) {
    return LoadError{LoadFailure::kTooLarge,
                     QStringLiteral("The picture is too large: decoding its %1 x %2 pixels would need more than the "
                                    "%3 MiB of memory allowed")
                         .arg(width)
                         .arg(height)
                         .arg(limit / kMebibyte)};
  }
  if (BudgetScope* scope = BudgetScope::Current()) scope->HoldInAll(bytes_needed);
  return std::nullopt;
}

LoadError OutOfMemory() {
  return {LoadFailure::kTooLarge, QStringLiteral("There is not enough memory to decode the picture")};
}

}  // namespace skyloom::picture
