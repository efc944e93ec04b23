#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "save/failure.h"

namespace skyloom::cli {

// What became of one picture of a batch, as --report records it.
enum class PictureStatus {
  kConverted,
  kFailed,        // it, or its output, failed; the reason says why
  kSkipped,       // -n: its output exists and is kept
  kNotConverted,  // the batch stopped (a signal, a save failure that would repeat) before it was done
  kLeftOut,       // a file in a folder walked whose suffix names no picture format
};

struct ReportEntry {
  QString input;   // the picture as named or found; "-" for standard input
  QString output;  // empty when it has none, as a folder that cannot be listed
  PictureStatus status = PictureStatus::kNotConverted;
  QString reason;                       // empty when converted
  std::optional<std::int64_t> bytes;    // the output's length, when converted
  std::optional<double> milliseconds;   // how long its conversion took, when one ran
};

// `entry` as one JSON object on one line, ended by a line end:
// {"bytes":93740,"input":"photos/beach.jpg","milliseconds":3.2,"output":"out/beach.BTG",
//  "reason":null,"status":"converted"} (the keys in that order, on one line)
// Status is "converted", "failed", "skipped", "not_converted" or "left_out"; an output, reason,
// length or time that the entry lacks is null; the time is rounded to a tenth of a millisecond.
[[nodiscard]] QByteArray ReportLine(const ReportEntry& entry);

// Writes the lines of `entries` to `path`, "-" for standard output, as every output is written:
// a file is replaced whole, or left as it was when that fails.
[[nodiscard]] std::optional<save::Failure> WriteReport(const QString& path, const std::vector<ReportEntry>& entries);

}  // namespace skyloom::cli
