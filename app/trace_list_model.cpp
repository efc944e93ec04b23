/*
 * Presents the log's lines as a flat list, counting only those already announced to the views, so
 * new lines appear through ShowAppendedLines alone.
 */
#include "app/trace_list_model.h"

namespace skyloom::app {

TraceListModel::TraceListModel(const trace::TraceLog& log, QObject* parent)
    : QAbstractListModel(parent), log_(log), shown_rows_(static_cast<int>(log.LineCount())) {}

int TraceListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_rows_; }

QVariant TraceListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= shown_rows_) return {};
  const std::string_view line = log_.Line(static_cast<std::size_t>(index.row()));
  return QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
}

void TraceListModel::ShowAppendedLines() {
  const int total = static_cast<int>(log_.LineCount());
  if (total == shown_rows_) return;
  // Qt needs the first and last new row before the count changes: with 3 shown and 5 in the log,
  // rows 3 to 4 are announced.
  beginInsertRows({}, shown_rows_, total - 1);
  shown_rows_ = total;
  endInsertRows();
}

}  // namespace skyloom::app
