/*
 * Builds the names of temporary files and takes such names apart again. TemporaryName and a later
 * search for leftovers both shorten the target through TemporaryStem, so their stems match.
 * ReadTemporaryName works from the end of the name, because the stem may itself hold dots and
 * dashes.
 */
#include "save/temporary_names.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <limits>

namespace skyloom::save {
namespace {

constexpr qsizetype kLongestStem = 200;

// The value of `digits` when it is a decimal number as QByteArray::number writes one (no sign, no
// leading zero) and at most `largest`.
std::optional<qulonglong> ReadNumber(QByteArrayView digits, qulonglong largest) {
  // Nineteen digits stay below 2^64, so the sum below cannot overflow before it is compared with
  // `largest`.
  if (digits.isEmpty() || digits.size() > 19 || (digits.size() > 1 && digits.front() == '0')) return std::nullopt;
  qulonglong value = 0;
  for (const char digit : digits) {
    if (digit < '0' || digit > '9') return std::nullopt;
    value = value * 10 + static_cast<qulonglong>(digit - '0');
  }
  if (value > largest) return std::nullopt;
  return value;
}

}  // namespace

QByteArray TemporaryStem(QByteArrayView file_name) {
  return file_name.first(std::min(file_name.size(), kLongestStem)).toByteArray();
}

QByteArray TemporaryName(const QByteArray& target) {
  // Shared by all threads of the process; relaxed order is enough because the numbers need only
  // differ.
  static std::atomic<unsigned> count{0};
  const qsizetype slash = target.lastIndexOf('/');
  return target.left(slash + 1) + TemporaryStem(QByteArrayView(target).sliced(slash + 1)) + '.' +
         QByteArray::number(::getpid()) + '-' + QByteArray::number(count.fetch_add(1, std::memory_order_relaxed)) +
         ".tmp";
}

std::optional<TemporaryNameParts> ReadTemporaryName(QByteArrayView file_name) {
  if (!file_name.endsWith(".tmp")) return std::nullopt;
  const QByteArrayView numbers = file_name.chopped(4);
  // "sky-1.BTG.412-7.tmp" splits at its last dash and the last dot before that: stem "sky-1.BTG",
  // process 412, count 7.
  const qsizetype dash = numbers.lastIndexOf('-');
  if (dash < 0) return std::nullopt;
  const qsizetype dot = numbers.first(dash).lastIndexOf('.');
  // The stem is a file name, never empty.
  if (dot <= 0) return std::nullopt;
  // The limit is what makes the cast to pid_t below lossless.
  const auto process = ReadNumber(numbers.sliced(dot + 1, dash - dot - 1), std::numeric_limits<pid_t>::max());
  const auto count = ReadNumber(numbers.sliced(dash + 1), std::numeric_limits<unsigned>::max());
  if (!process || *process == 0 || !count) return std::nullopt;
  return TemporaryNameParts{numbers.first(dot).toByteArray(), static_cast<pid_t>(*process)};
}

}  // namespace skyloom::save
