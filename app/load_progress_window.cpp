/*
 * Lays out the load's progress dialog entirely in its constructor and does not touch the load
 * itself: a cancel shows only as the dialog's rejection.
 */
#include "app/load_progress_window.h"

#include "app/dialog_frame.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace skyloom::app {
namespace {

constexpr int kTextWidth = 360;

}  // namespace

LoadProgressWindow::LoadProgressWindow(QWidget& owner, const QString& path)
    : QDialog(&owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmLoading"));
  setWindowTitle(QStringLiteral("Load Image"));
  // Blocks input to all the program's windows, not just the owner; it has to be set before the
  // dialog is shown.
  setWindowModality(Qt::ApplicationModal);

  auto* text = new QLabel(this);
  text->setObjectName(QStringLiteral("lblLoading"));
  const QString sentence = QStringLiteral("Loading ") + path;
  // Eliding in the middle keeps the start of the sentence and the end of the file name in view.
  text->setText(QFontMetrics(text->font()).elidedText(sentence, Qt::ElideMiddle, kTextWidth));
  text->setToolTip(path);
  text->setFixedWidth(kTextWidth);

  // The loader does not say how far it is, so the bar only shows that it is at work.
  auto* bar = new QProgressBar(this);
  bar->setObjectName(QStringLiteral("prgLoading"));
  bar->setRange(0, 0);
  bar->setTextVisible(false);

  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("cmdCancel"));
  cancel->setDefault(true);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addWidget(bar);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  setFixedSize(sizeHint());
  // Comes last because under Openbox it asks for winId(), which creates the native window; flags
  // and size are settled by then.
  OfferCloseBoxOnly(*this);
}

}  // namespace skyloom::app
