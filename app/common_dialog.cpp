/*
 * Asks the user for one file path. CommonDialog keeps the title and filter from call to call, adds
 * the mode and passes the request to its current chooser. The Qt chooser builds a new dialog from
 * it each time, after translating the filter into Qt's form.
 */
#include "app/common_dialog.h"

#include <QFileDialog>
#include <QStringList>

namespace skyloom::app {

QString QtNameFilters(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList entries;
  // Parts are taken in pairs, so a last description without a pattern is dropped. "FH Background
  // Files (*.BTG)|*.BTG" becomes "FH Background Files (*.BTG) (*.BTG *.btg)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      if (pattern == QLatin1String("*.*")) {
        patterns << QStringLiteral("*");
        continue;
      }
      patterns << pattern;
      if (pattern.toLower() != pattern) patterns << pattern.toLower();
    }
    entries << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return entries.join(QStringLiteral(";;"));
}

QString QtFileChooser::Choose(QWidget* owner, const DialogRequest& request) {
  QFileDialog dialog(owner, request.title);
  dialog.setObjectName(QStringLiteral("dlgCommonDialog"));
  // The description already names its pattern; the details Qt would add are the translated ones.
  dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
  dialog.setNameFilter(QtNameFilters(request.filter));
  // Saving may name a file that does not exist yet; opening accepts only one that does.
  if (request.mode == DialogMode::kSave) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  }
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? QString() : chosen.first();
}

CommonDialog::CommonDialog(QWidget* owner) : QObject(owner), owner_(owner) {
  setObjectName(QStringLiteral("dlgCommonDialog"));
}

// Nothing is stored: false is the one value allowed, and debug builds check it.
void CommonDialog::SetCancelError(bool raise_error) { Q_ASSERT(!raise_error); }

QString CommonDialog::ShowOpen() { return Show(DialogMode::kOpen); }
QString CommonDialog::ShowSave() { return Show(DialogMode::kSave); }

QString CommonDialog::Show(DialogMode mode) {
  request_.mode = mode;
  return chooser_->Choose(owner_, request_);
}

}  // namespace skyloom::app
