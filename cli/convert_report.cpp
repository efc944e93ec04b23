/*
 * Turns the outcomes of a batch into JSON lines and writes them out in one go. ReportLine makes
 * one line from one entry, and WriteReport joins the lines in the order of the entries before it
 * picks standard output or a file. With no entries the text is empty and is still written.
 */
#include "cli/convert_report.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <string_view>

#include "cli/options.h"
#include "cli/terminal.h"
#include "save/output_file.h"

namespace skyloom::cli {
namespace {

QLatin1StringView StatusName(PictureStatus status) {
  switch (status) {
    case PictureStatus::kConverted:
      return QLatin1StringView("converted");
    case PictureStatus::kFailed:
      return QLatin1StringView("failed");
    case PictureStatus::kSkipped:
      return QLatin1StringView("skipped");
    case PictureStatus::kNotConverted:
      return QLatin1StringView("not_converted");
    case PictureStatus::kLeftOut:
      return QLatin1StringView("left_out");
  }
  return QLatin1StringView("failed");
}

QJsonValue TextOrNull(const QString& text) { return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text); }

}  // namespace

QByteArray ReportLine(const ReportEntry& entry) {
  // QJsonObject keeps its keys sorted, so the order of the inserts below does not show in the
  // line.
  QJsonObject line;
  line.insert(QStringLiteral("input"), entry.input);
  line.insert(QStringLiteral("output"), TextOrNull(entry.output));
  line.insert(QStringLiteral("status"), QString(StatusName(entry.status)));
  line.insert(QStringLiteral("reason"), TextOrNull(entry.reason));
  // A length up to 4.4 MB is exact in a JSON number, which readers take as a double.
  line.insert(QStringLiteral("bytes"), entry.bytes ? QJsonValue(static_cast<qint64>(*entry.bytes)) : QJsonValue());
  // Rounding ten times the value keeps one decimal: 3.24 becomes 32.4, then 32, then 3.2.
  line.insert(QStringLiteral("milliseconds"),
              entry.milliseconds ? QJsonValue(std::round(*entry.milliseconds * 10) / 10) : QJsonValue());
  // Compact JSON has no line breaks, and those inside strings are escaped, so the one added here
  // is the only one.
  return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<save::Failure> WriteReport(const QString& path, const std::vector<ReportEntry>& entries) {
  QByteArray text;
  for (const ReportEntry& entry : entries) text += ReportLine(entry);
  if (path == QLatin1String(kStandardStream)) {
    return WriteAndFlushStandardOutput(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
  }
  return save::WriteOutputFile(path, text);
}

}  // namespace skyloom::cli
