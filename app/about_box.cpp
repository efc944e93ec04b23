#include "app/about_box.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

#include "app/builtin_pictures.h"
#include "app/dialog_frame.h"
#include "app/loaded_windows.h"

namespace skyloom::app {
namespace {

// The box's faces are Windows fonts. Where they are missing, the style hint lets the font
// matcher pick the nearest installed face at the same size and weight.
QFont TitleFont(qreal points) {
  QFont font;
  font.setFamilies({QStringLiteral("Copperplate Gothic Bold"), QStringLiteral("Copperplate Gothic"),
                    QStringLiteral("Copperplate")});
  font.setStyleHint(QFont::Serif);
  font.setPointSizeF(points);
  font.setWeight(QFont::Bold);
  return font;
}

QFont TextFont(qreal points, QFont::Weight weight) {
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(points);
  font.setWeight(weight);
  return font;
}

void FillWith(QWidget& widget, QColor colour) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, colour);
  widget.setPalette(palette);
  widget.setAutoFillBackground(true);
}

QLabel* AddLabel(QWidget* parent, const char* name, QRect geometry, const QString& text, const QFont& font) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(geometry);
  label->setFont(font);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

QFrame* AddLine(QWidget* parent, const char* name, QRect geometry, QColor colour) {
  auto* line = new QFrame(parent);
  line->setObjectName(QString::fromLatin1(name));
  line->setGeometry(geometry);
  FillWith(*line, colour);
  return line;
}

}  // namespace

AboutBox::AboutBox(QWidget& owner)
    : QDialog(&owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QStringLiteral("About Skyloom"));
  setModal(true);
  setFixedSize(391, 242);
  LoadedWindows::Add(this);

  // A sunken two-pixel border around the 32 x 32 icon.
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("picIcon"));
  icon->setGeometry(16, 16, 36, 36);
  icon->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  icon->setLineWidth(2);
  icon->setAlignment(Qt::AlignCenter);
  icon->setPixmap(BuiltinArtFor(BuiltinArt::kIcon, devicePixelRatioF()));
  FillWith(*icon, QColor(192, 192, 192));

  AddLabel(this, "Label1", {88, 8, 241, 113}, QStringLiteral("Skyloom"), TitleFont(24));
  AddLabel(this, "Label2", {88, 128, 145, 25}, QStringLiteral("Version 1.0"), TextFont(12, QFont::Bold));
  AddLabel(this, "Label3", {24, 160, 361, 25}, QStringLiteral("Turns any picture into a game sky."),
           TextFont(13.5, QFont::Normal));

  // The etched rule: the grey line lies over the top row of the white one and starts one pixel
  // further left, so a white line shows below it.
  AddLine(this, "Line1(0)", {16, 192, 361, 2}, Qt::white);
  AddLine(this, "Line1(1)", {15, 192, 362, 1}, QColor(128, 128, 128));

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("cmdOK"));
  ok->setGeometry(128, 200, 129, 39);
  ok->setFont(TitleFont(18));
  ok->setDefault(true);
  // Esc rejects any dialog, so OK is also the cancel button; both just close the box.
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  CentreOn(*owner.window());
  OfferCloseBoxOnly(*this);
}

// Qt's own placement of a dialog guesses the frame from the other windows' frames and lands the
// box some twenty pixels above the centre under X11 window managers that honour the requested
// position. Here the box's outer frame, its borders taken to be as thick as the owner's until the
// window system reports its own, is centred on the owner's outer frame; moving a window that is
// not shown yet places its frame's top-left corner.
void AboutBox::CentreOn(const QWidget& owner) {
  const QRect owner_frame = owner.frameGeometry();
  const QRect owner_client = owner.geometry();
  const QSize frame_extra = owner_frame.size() - owner_client.size();
  const QSize outer = size() + frame_extra;
  move(owner_frame.x() + (owner_frame.width() - outer.width()) / 2,
       owner_frame.y() + (owner_frame.height() - outer.height()) / 2);
}

void ShowAboutBox(QWidget& owner) {
  // Held by a guard: should the owner go away while the box is open, it takes the box with it.
  const QPointer<AboutBox> box = new AboutBox(owner);
  box->exec();
  delete box.data();
}

}  // namespace skyloom::app
