#pragma once

#include <QAbstractListModel>

#include "trace/trace_log.h"

namespace skyloom::app {

// Shows a trace log in a list control without one item object per line.
class TraceListModel final : public QAbstractListModel {
 public:
  TraceListModel(const trace::TraceLog& log, QObject* parent);

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

  // Announces the lines appended to the log since the last call.
  void ShowAppendedLines();

 private:
  const trace::TraceLog& log_;
  int shown_rows_ = 0;
};

}  // namespace skyloom::app
