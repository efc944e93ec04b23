#include "app/dialog_frame.h"

#include <QWidget>

#ifdef SKYLOOM_HAVE_XCB
#include <QByteArray>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#endif

namespace skyloom::app {
namespace {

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

}  // namespace

// The dialog's flags leave out the minimize and maximize buttons and its size is fixed, and Qt passes
// that on in the Motif hints, which the window managers of GNOME and KDE follow. Openbox ignores those
// hints for the minimize button and takes it away only from the window types of menus and toolbars:
// there the dialog is given the toolbar type ahead of its dialog type, which openbox then follows for
// the buttons while the dialog stays modal and transient for its owner.
void OfferCloseBoxOnly(QWidget& dialog) {
#ifdef SKYLOOM_HAVE_XCB
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return;
  xcb_connection_t* connection = x11->connection();
  if (WindowManagerName(connection) != "Openbox") return;
  const xcb_atom_t types[] = {InternAtom(connection, "_NET_WM_WINDOW_TYPE_TOOLBAR"),
                              InternAtom(connection, "_NET_WM_WINDOW_TYPE_DIALOG")};
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(dialog.winId()),
                      InternAtom(connection, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 2, types);
  xcb_flush(connection);
#else
  (void)dialog;
#endif
}

}  // namespace skyloom::app
