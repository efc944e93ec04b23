#include "app/about_box.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

#include "app/builtin_pictures.h"
#include "app/loaded_windows.h"

#ifdef SKYLOOM_HAVE_XCB
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#endif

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

#ifdef SKYLOOM_HAVE_XCB
xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
  const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(connection,
                            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
      &std::free);
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The value of a property of `window`, as bytes; empty when it has none.
QByteArray PropertyOf(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
  const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, 64), nullptr),
      &std::free);
  if (!reply) return {};
  return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                    xcb_get_property_value_length(reply.get()));
}

// The name the running window manager gives itself, or empty.
QByteArray WindowManagerName(xcb_connection_t* connection) {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const QByteArray check = PropertyOf(connection, root, InternAtom(connection, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
  if (check.size() < 4) return {};
  xcb_window_t manager = 0;
  std::memcpy(&manager, check.constData(), sizeof manager);
  return PropertyOf(connection, manager, InternAtom(connection, "_NET_WM_NAME"), InternAtom(connection, "UTF8_STRING"));
}
#endif

// The box's flags leave out the minimize and maximize buttons and its size is fixed, and Qt passes that
// on in the Motif hints, which the window managers of GNOME and KDE follow. Openbox ignores those hints
// for the minimize button and takes it away only from the window types of menus and toolbars: there the
// box is given the toolbar type ahead of its dialog type, which openbox then follows for the buttons
// while the box stays modal and transient for its owner. Must run before the box is first shown.
void KeepFrameToCloseBoxOnly(QWidget& box) {
#ifdef SKYLOOM_HAVE_XCB
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return;
  xcb_connection_t* connection = x11->connection();
  if (WindowManagerName(connection) != "Openbox") return;
  const xcb_atom_t types[] = {InternAtom(connection, "_NET_WM_WINDOW_TYPE_TOOLBAR"),
                              InternAtom(connection, "_NET_WM_WINDOW_TYPE_DIALOG")};
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(box.winId()),
                      InternAtom(connection, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 2, types);
  xcb_flush(connection);
#else
  (void)box;
#endif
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
  KeepFrameToCloseBoxOnly(*this);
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
