/*
 * Checks the About box as a user meets it: how it closes, its labels, fonts and pixels, and its
 * place over its owner. The box is modal and blocks its caller, so the tests hand their checks to
 * RunAboutCommand, which runs them from a timer inside the box's event loop. An action has to
 * close the box before it ends, or the watchdog fails the test. Afterwards the returned QPointer
 * tells whether the box was destroyed.
 */
#include "app/about_box.h"

#include <functional>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/builtin_pictures.h"
#include "app/main_window.h"
#include "mesh/mesh_store.h"
#include "tests/app/settings_sandbox.h"
#include "tests/support/case_name.h"

namespace skyloom::app {
namespace {

using BoxAction = std::function<void(AboutBox&)>;

// Runs the About command over `owner` and, once the modal box is up, `action` on it. The command
// has to return by itself: if the box is still open after ten seconds the test fails and the box
// is closed, so a broken box cannot hang the run. Returns the box, destroyed by then.
QPointer<AboutBox> RunAboutCommand(QWidget& owner, const BoxAction& action,
                                   const std::function<void()>& command = {}) {
  QPointer<AboutBox> box;
  // Queued before the command starts, because the command returns only once the box is closed; the
  // timer fires when the box's event loop runs. A failed ASSERT leaves just this lambda, so the
  // box then stays open until the watchdog ends it.
  QTimer::singleShot(0, &owner, [&] {
    box = owner.findChild<AboutBox*>();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    action(*box);
  });
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    ADD_FAILURE() << "the About box did not close";
    // Looked up afresh, so that a box which the first timer did not find can still be closed.
    if (auto* open = owner.findChild<AboutBox*>()) open->done(QDialog::Rejected);
  });
  watchdog.start(10'000);
  // A caller may reach the box by another way, such as the menu item; without one the box is shown
  // directly.
  if (command) {
    command();
  } else {
    ShowAboutBox(owner);
  }
  // A QPointer turns null when its object is deleted, so callers can test it without touching a
  // dead box.
  return box;
}

// Sends the key to the widget with the focus, as real typing would arrive; a key that widget
// ignores goes on to its parents, which is how Esc can reach the dialog from the button. sendEvent
// delivers before it returns, so the effect can be checked at once.
void Press(QWidget& box, Qt::Key key) {
  QWidget* target = box.focusWidget() != nullptr ? box.focusWidget() : &box;
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
}

QPushButton& OkButton(AboutBox& box) {
  auto* ok = box.findChild<QPushButton*>(QStringLiteral("cmdOK"));
  // ASSERT_NE needs a function that returns void, so a missing button is only recorded here;
  // callers rely on it being there.
  EXPECT_NE(ok, nullptr);
  return *ok;
}

class AboutBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner_.setGeometry(120, 90, 600, 500);
    owner_.show();
    // Lets the show take effect first, so that the owner has its final frame when a box is centred
    // on it.
    QApplication::processEvents();
  }
  QWidget owner_;
};

// One way of closing the box; `name` becomes the name of the test case.
struct CloseCase {
  const char* name;
  BoxAction close;
};
SKYLOOM_PRINT_CASE_BY_NAME(CloseCase)

class AboutBoxClosing : public AboutBoxTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(AboutBoxClosing, EndsTheCommandAndDestroysTheBox) {
  // Starts as true so that the test also fails when the action never ran. It is read inside the
  // action, while the box still exists.
  bool still_open_after = true;
  const QPointer<AboutBox> box = RunAboutCommand(owner_, [&](AboutBox& shown) {
    GetParam().close(shown);
    still_open_after = shown.isVisible();
  });
  EXPECT_FALSE(still_open_after);
  EXPECT_TRUE(box.isNull());
}

INSTANTIATE_TEST_SUITE_P(
    AboutBox, AboutBoxClosing,
    ::testing::Values(CloseCase{"Enter", [](AboutBox& box) { Press(box, Qt::Key_Return); }},
                      CloseCase{"Esc", [](AboutBox& box) { Press(box, Qt::Key_Escape); }},
                      CloseCase{"ClickOnOK", [](AboutBox& box) { OkButton(box).click(); }},
                      // What the window system's close box sends to the window.
                      CloseCase{"CloseBox",
                                [](AboutBox& box) {
                                  // Sent to the native window's object and not to the box, so the
                                  // event takes the same way through Qt as a real close request.
                                  QCloseEvent close;
                                  QApplication::sendEvent(box.windowHandle(), &close);
                                }}),
    testing::CaseName());

// The expected look of one label. `name` serves both as the label's object name and as the name of
// the test case; `geometry` is relative to the label's parent.
struct LabelCase {
  const char* name;
  QRect geometry;
  const char* text;
  qreal points;
  bool bold;
};
SKYLOOM_PRINT_CASE_BY_NAME(LabelCase)

class AboutBoxLabels : public AboutBoxTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(AboutBoxLabels, SitAtTheirPlaceWithTheirTextAndFont) {
  RunAboutCommand(owner_, [](AboutBox& box) {
    const LabelCase& expected = GetParam();
    auto* label = box.findChild<QLabel*>(QString::fromLatin1(expected.name));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->geometry(), expected.geometry);
    EXPECT_EQ(label->text(), QString::fromUtf8(expected.text));
    // Whatever face stands in for the Windows one, it has the design's size and weight.
    const QFontInfo font(label->font());
    // QFontInfo describes the font really used, not the one asked for, so a substitute of another
    // size or weight is caught.
    EXPECT_DOUBLE_EQ(font.pointSizeF(), expected.points);
    EXPECT_EQ(font.bold(), expected.bold);
    // The text fits its label on one line.
    EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), expected.geometry.width());
    // Without this the command would wait for the watchdog.
    box.accept();
  });
}

INSTANTIATE_TEST_SUITE_P(
    AboutBox, AboutBoxLabels,
    ::testing::Values(LabelCase{"Label1", {88, 8, 241, 113}, "Skyloom", 24, true},
                      LabelCase{"Label2", {88, 128, 145, 25}, "Version 1.0", 12, true},
                      LabelCase{"Label3", {24, 160, 361, 25}, "Turns any picture into a game sky.", 13.5, false}),
    testing::CaseName());

TEST_F(AboutBoxTest, IsAFixedModalDialogCentredOnItsOwner) {
  RunAboutCommand(owner_, [this](AboutBox& box) {
    EXPECT_EQ(box.objectName(), "frmAbout");
    EXPECT_EQ(box.windowTitle(), "About Skyloom");
    EXPECT_EQ(box.parentWidget(), &owner_);
    // Window and application modality both pass; what counts is that the owner is blocked.
    EXPECT_NE(box.windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), &box);
    const Qt::WindowFlags flags = box.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(box.size(), QSize(391, 242));
    // Equal smallest and largest sizes are what keep the user from resizing the box.
    EXPECT_EQ(box.minimumSize(), QSize(391, 242));
    EXPECT_EQ(box.maximumSize(), QSize(391, 242));
    // Frames are compared, not contents, so that title bars and borders count in the centring.
    EXPECT_EQ(box.frameGeometry().center(), owner_.frameGeometry().center());
    box.accept();
  });
}

TEST_F(AboutBoxTest, OkIsTheDefaultButtonInTheTitleFace) {
  RunAboutCommand(owner_, [](AboutBox& box) {
    QPushButton& ok = OkButton(box);
    EXPECT_EQ(ok.geometry(), QRect(128, 200, 129, 39));
    EXPECT_EQ(ok.text(), "OK");
    EXPECT_TRUE(ok.isDefault());
    const QFontInfo font(ok.font());
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 18);
    EXPECT_TRUE(font.bold());
    // families() gives the names asked for, so these checks hold on a machine that has neither
    // font installed.
    EXPECT_EQ(ok.font().families().value(0), "Copperplate Gothic Bold");
    EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("Label1"))->font().families().value(0), "Copperplate Gothic Bold");
    EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("Label3"))->font().families().value(0), "MS Sans Serif");
    box.accept();
  });
}

// Drops the alpha byte, so that a pixel compares equal to a plain 0xRRGGBB value.
QRgb Pixel(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }

TEST_F(AboutBoxTest, ShowsTheIconOnGreyAndAnEtchedRule) {
  RunAboutCommand(owner_, [](AboutBox& box) {
    const QImage shown = box.grab().toImage();

    auto* icon = box.findChild<QLabel*>(QStringLiteral("picIcon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->geometry(), QRect(16, 16, 36, 36));
    QImage expected_icon(32, 32, QImage::Format_RGB32);
    // The transparent parts of the icon have to show this grey, so the expected picture starts out
    // filled with it.
    expected_icon.fill(QColor(192, 192, 192));
    // The temporary painter ends with this statement, so the image is finished before it is
    // compared.
    QPainter(&expected_icon).drawImage(0, 0, BuiltinIconImage());
    // The label is 36 pixels wide and the icon 32, which leaves a border of 2 on each side: the
    // icon starts at 16 + 2 = 18.
    EXPECT_EQ(shown.copy(16 + 2, 16 + 2, 32, 32).convertToFormat(QImage::Format_RGB32), expected_icon);

    constexpr QRgb kGrey = 0x808080;
    constexpr QRgb kWhite = 0xFFFFFF;
    // The grey line over the white one's top row, one pixel longer to the left.
    EXPECT_EQ(Pixel(shown, 15, 192), kGrey);
    EXPECT_EQ(Pixel(shown, 15, 193), Pixel(shown, 15, 195));  // the box's own ground
    EXPECT_EQ(Pixel(shown, 16, 193), kWhite);
    EXPECT_EQ(Pixel(shown, 200, 192), kGrey);
    EXPECT_EQ(Pixel(shown, 200, 193), kWhite);
    // Column 376 is the last of both lines and 377 is already outside. The grey thus covers
    // columns 15 to 376 in row 192, the white 16 to 376 in row 193.
    EXPECT_EQ(Pixel(shown, 376, 192), kGrey);
    EXPECT_EQ(Pixel(shown, 376, 193), kWhite);
    EXPECT_NE(Pixel(shown, 377, 192), kGrey);
    EXPECT_NE(Pixel(shown, 200, 194), kWhite);
    box.accept();
  });
}

TEST_F(AboutBoxTest, TwiceInARowShowsTheSameContentInAFreshBox) {
  // The pictures are kept outside the actions because the first box is gone before the second one
  // is shown.
  QImage first;
  QImage second;
  const QPointer<AboutBox> first_box = RunAboutCommand(owner_, [&](AboutBox& box) {
    first = box.grab().toImage();
    box.accept();
  });
  EXPECT_TRUE(first_box.isNull());
  RunAboutCommand(owner_, [&](AboutBox& box) {
    second = box.grab().toImage();
    box.accept();
  });
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(second, first);
}

TEST(AboutBoxUnload, ClosingTheMainWindowClosesTheOpenBoxFirst) {
  // Declared before the window, so it is destroyed after it and still stands while the window
  // closes.
  const testing::ScopedSettingsFolder settings_folder;
  mesh::MeshStore store;
  MainWindow window(store);
  window.show();

  // Records the order in which the windows go away.
  struct HideOrder : QObject {
    QStringList hidden;
    bool eventFilter(QObject* watched, QEvent* event) override {
      // The name is noted as the event arrives, so the list needs no window to outlive it.
      if (event->type() == QEvent::Hide) hidden.append(watched->objectName());
      // False lets the event go on to the window; the filter only watches.
      return false;
    }
  } order;
  window.installEventFilter(&order);

  QAction* about = window.findChild<QAction*>(QStringLiteral("mnuHelpAbout"));
  ASSERT_NE(about, nullptr);
  const QPointer<AboutBox> box = RunAboutCommand(
      window,
      [&](AboutBox& shown) {
        // The box does not exist before the command runs, so its filter can be installed only
        // here. The main window is then closed from within the box's own event loop.
        shown.installEventFilter(&order);
        window.close();
      },
      [&] { about->trigger(); });

  // The box has to be hidden before its owner; the reverse order would leave it open over a window
  // already gone.
  EXPECT_EQ(order.hidden, QStringList({"frmAbout", "frmMain"}));
  EXPECT_TRUE(box.isNull());
  EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace skyloom::app
