/*
 * Checks that a picture load keeps the event loop running while its caller waits, and that a
 * dropped file is loaded like one chosen from the menu. In the load tests a worker blocks in a
 * decoder until it is released, and a timer acts from inside the wait: it releases, types, cancels
 * or closes. The timer therefore has to be set up before the blocking call is made. The drop tests
 * first read drops on their own, then send drag events to a real window that decodes files from
 * disk.
 */
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "app/load_progress_window.h"
#include "app/main_window.h"
#include "app/picture_area.h"
#include "app/picture_drop.h"
#include "app/picture_source.h"
#include "picture/formats/qimage_edge.h"
#include "app/responsive_load.h"
#include "mesh/mesh_store.h"
#include "tests/support/app_fakes.h"
#include "tests/support/case_name.h"

namespace skyloom::app {
namespace {

using testing::RecordedMessages;
using testing::ScriptedChooser;
using namespace std::chrono_literals;

// A decoder stand-in that holds every load until the test lets it end, then gives a picture of
// one colour (or a failure). It counts the loads that are still being held.
class HeldPictures final : public PictureSource {
 public:
  // Runs on the worker while the test thread calls the other methods, so the state they share is
  // guarded by mutex_. The wait gives the mutex up, which lets Held() and Release() in. It is then
  // taken again and kept until the result is built, so AwaitNoneHeld() cannot return before that.
  picture::LoadResult Load(const QString&) const override {
    std::unique_lock lock(mutex_);
    ++held_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
    --held_;
    changed_.notify_all();
    if (!failure_.isEmpty()) return {{}, picture::LoadError{picture::LoadFailure::kDamaged, failure_}};
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(colour_);
    return {picture::RasterOf(picture), std::nullopt};
  }

  // Opens the gate for good: released_ is never set back, so later loads pass straight through and
  // a second call changes nothing.
  void Release() {
    const std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  // Call this before the load starts, since it writes without taking the mutex.
  void FailWith(const QString& reason) { failure_ = reason; }
  // Timer steps poll this to learn that the worker has entered Load().
  [[nodiscard]] int Held() const {
    const std::lock_guard lock(mutex_);
    return held_;
  }
  // Waits (up to ten seconds) until no load is held any more.
  bool AwaitNoneHeld() const {
    // False on timeout, and true at once if no load was ever started. The thread that called
    // Load() may still be finishing when this returns.
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [this] { return held_ == 0; });
  }

  static constexpr QRgb kColour = 0xFF336699u;

 private:
  // Load() is const, so what it locks, signals and counts has to be mutable.
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  mutable int held_ = 0;
  bool released_ = false;
  QString failure_;
  QRgb colour_ = kColour;
};

// Runs `step` from the event loop every 10 ms until it returns true, for at most `limit`.
void Every10MsUntil(std::function<bool()> step, std::chrono::milliseconds limit = 20s) {
  // The timer has no parent and deletes itself once the step is done or the time is up. It fires
  // only while an event loop runs on this thread, which in these tests is the one inside the
  // blocking load call. Steps capture test locals by reference, so they have to be finished before
  // the test returns.
  auto* timer = new QTimer;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  QObject::connect(timer, &QTimer::timeout, timer, [timer, step = std::move(step), deadline] {
    // The step goes first, so it still gets a last try after the deadline.
    if (step() || std::chrono::steady_clock::now() > deadline) timer->deleteLater();
  });
  timer->start(10);
}

// The object name is what justifies the unchecked cast. The result is null until the window is
// visible, so a step can simply poll for it.
LoadProgressWindow* ShownProgressWindow() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->objectName() == "frmLoading" && window->isVisible()) return static_cast<LoadProgressWindow*>(window);
  }
  return nullptr;
}

class ResponsiveLoadTest : public ::testing::Test {
 protected:
  ResponsiveLoadTest() {
    window_.dlgCommonDialog().SetChooser(&chooser_);
    window_.SetUserMessages(&messages_);
    window_.SetPictureSource(pictures_);
    window_.show();
  }
  // Tests that cancel or close leave their load blocked. Releasing it here, before any member is
  // destroyed, lets the worker get out of Load().
  ~ResponsiveLoadTest() override {
    pictures_->Release();
    EXPECT_TRUE(pictures_->AwaitNoneHeld());
  }

  void Run(const char* item) { window_.findChild<QAction*>(QString::fromLatin1(item))->trigger(); }
  QLineEdit* Box(const char* name) { return window_.findChild<QLineEdit*>(QString::fromLatin1(name)); }
  QString Text(const char* name) { return Box(name)->text(); }
  QImage Displayed() { return window_.Image1().DisplayedImage(); }

  QTemporaryDir folder_;
  mesh::MeshStore store_;
  MainWindow window_{store_};
  ScriptedChooser chooser_;
  RecordedMessages messages_;
  // Shared ownership, so the decoder can stay alive for a load that goes on after its request was
  // given up.
  std::shared_ptr<HeldPictures> pictures_ = std::make_shared<HeldPictures>();
};

TEST_F(ResponsiveLoadTest, LoadImageReturnsOnlyOnceThePictureAndThePathAreShown) {
  QString text_during_load;
  bool event_loop_ran = false;
  // Getting past the Held() check proves that the event loop runs while the decoder is blocked. A
  // load on the test's own thread would never let this step run, and so would never end.
  Every10MsUntil([&] {
    if (pictures_->Held() == 0) return false;
    event_loop_ran = true;
    text_during_load = Text("Text2");
    pictures_->Release();
    return true;
  });
  chooser_.Answer(QStringLiteral("/pictures/held.png"));
  Run("mnuFileClose");
  // No events are processed between Run() and these checks, so path and picture must be in place
  // when the trigger returns.
  EXPECT_TRUE(event_loop_ran);
  EXPECT_EQ(text_during_load, "Image:");
  EXPECT_EQ(Text("Text2"), "Image: /pictures/held.png");
  EXPECT_EQ(Displayed().pixel(320, 240), HeldPictures::kColour);
  EXPECT_TRUE(messages_.errors.isEmpty());
}

TEST_F(ResponsiveLoadTest, UserInputDuringTheLoadIsDropped) {
  bool typed = false;
  Every10MsUntil([&] {
    if (pictures_->Held() == 0) return false;
    // Keys for a text box and a click on the picture area's parent, as a user would give them.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    // sendEvent() delivers at once, without the event queue, so discarding queued input alone
    // would not keep this key out.
    QApplication::sendEvent(Box("Text1(2)"), &key);
    // Alt+B is the access key of the menu captioned "&Background".
    QKeyEvent menu_key(QEvent::KeyPress, Qt::Key_B, Qt::AltModifier, QStringLiteral("b"));
    QApplication::sendEvent(&window_, &menu_key);
    typed = true;
    pictures_->Release();
    return true;
  });
  window_.LoadImageFile(QStringLiteral("/pictures/held.png"));
  EXPECT_TRUE(typed);
  EXPECT_EQ(Text("Text1(2)"), "Vertices:");
  // Outside a load the same key reaches the box.
  QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  // Without this second half the test would also pass if the key had no effect on the box at any
  // time.
  Box("Text1(2)")->setFocus();
  QApplication::sendEvent(Box("Text1(2)"), &key);
  EXPECT_NE(Text("Text1(2)"), "Vertices:");
}

TEST_F(ResponsiveLoadTest, ProgressWindowNamesTheFileAndCancelLeavesEverythingAsItWas) {
  Run("mnuEditUndo");  // marks on the picture, counts in the boxes, a mesh in the store
  const QImage before = Displayed();
  const QString counts = Text("Text1(2)") + Text("Text1(3)");
  const mesh::VertexRow first_vertex = store_.VertexTable[0];
  const auto shown_at = std::make_shared<std::chrono::steady_clock::time_point>();
  // Taken before the load begins, so the measured delay includes the time to get it started. The
  // 50 ms allowed below is for a timer that fires a little early.
  const auto started = std::chrono::steady_clock::now();
  QString progress_text;
  Every10MsUntil([&] {
    LoadProgressWindow* progress = ShownProgressWindow();
    if (progress == nullptr) return false;
    *shown_at = std::chrono::steady_clock::now();
    progress_text = progress->findChild<QLabel*>(QStringLiteral("lblLoading"))->text();
    EXPECT_TRUE(progress->isModal());
    // Cancels without releasing the decoder, so the load call has to return while the worker is
    // still blocked.
    progress->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
    return true;
  });
  chooser_.Answer(QStringLiteral("/pictures/slow disk/held.png"));
  Run("mnuFileClose");

  // Shown after about a second, never at once; the wide upper bound allows for a loaded machine.
  EXPECT_GE(*shown_at - started, ResponsiveLoad::kProgressDelay - 50ms);
  EXPECT_EQ(progress_text, "Loading /pictures/slow disk/held.png");
  EXPECT_EQ(ShownProgressWindow(), nullptr);
  EXPECT_EQ(pictures_->Held(), 1) << "the abandoned load is still running";
  EXPECT_EQ(Displayed(), before);
  EXPECT_EQ(Text("Text2"), "Image:");
  EXPECT_EQ(Text("Text1(2)") + Text("Text1(3)"), counts);
  EXPECT_EQ(store_.VertexTable[0], first_vertex);
  EXPECT_TRUE(messages_.errors.isEmpty());

  // The abandoned load ends later; its picture is dropped.
  pictures_->Release();
  ASSERT_TRUE(pictures_->AwaitNoneHeld());
  // The end of Load() is not enough: the thread around it has to finish too, so the count is
  // polled for up to 100 x 10 ms. No events are processed meanwhile.
  for (int round = 0; round < 100 && AbandonedLoadsRunning() > 0; ++round) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(AbandonedLoadsRunning(), 0);
  // Delivers whatever the worker may have posted to this thread. Only after that does an unchanged
  // picture show that the late result was dropped.
  QApplication::processEvents();
  EXPECT_EQ(Displayed(), before);
  EXPECT_EQ(Text("Text2"), "Image:");
}

TEST_F(ResponsiveLoadTest, EscInTheProgressWindowCancelsToo) {
  Every10MsUntil([&] {
    LoadProgressWindow* progress = ShownProgressWindow();
    if (progress == nullptr) return false;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent to the progress window itself, without a click on its button, so the key is tested as a
    // way of its own to cancel.
    QApplication::sendEvent(progress, &escape);
    return true;
  });
  // Returns with the decoder still blocked; the fixture's destructor releases it.
  window_.LoadImageFile(QStringLiteral("/pictures/held.png"));
  EXPECT_EQ(Text("Text2"), "Image:");
  EXPECT_EQ(ShownProgressWindow(), nullptr);
}

TEST_F(ResponsiveLoadTest, FailureOnTheWorkerIsToldAsBefore) {
  pictures_->FailWith(QStringLiteral("The picture data is damaged"));
  const QImage before = Displayed();
  Every10MsUntil([&] {
    if (pictures_->Held() == 0) return false;
    pictures_->Release();
    return true;
  });
  window_.LoadImageFile(QStringLiteral("/pictures/bad.png"));
  // The message joins the path given to LoadImageFile() with the reason from the worker's
  // LoadError.
  EXPECT_EQ(messages_.errors, QStringList{"Cannot load /pictures/bad.png: The picture data is damaged"});
  EXPECT_EQ(Displayed(), before);
  EXPECT_EQ(Text("Text2"), "Image:");
}

TEST_F(ResponsiveLoadTest, ClosingTheWindowDuringALoadClosesItWithoutThePicture) {
  Every10MsUntil([&] {
    if (pictures_->Held() == 0) return false;
    // Called from the timer, so inside the load's own wait: LoadImageFile() then has to return
    // although nothing has released the decoder.
    window_.close();
    return true;
  });
  window_.LoadImageFile(QStringLiteral("/pictures/held.png"));
  EXPECT_FALSE(window_.isVisible());
  EXPECT_EQ(Text("Text2"), "Image:");
}

// Drops, read from what the window is given.
struct DropCase {
  const char* name;
  // Fills the drop at run time, because the temporary folder's path is not known when the cases
  // are listed.
  std::function<void(QMimeData&, const QString& folder)> fill;
  const char* path;     // the path the drop gives, relative to the folder, or null when refused
  const char* refusal;  // the sentence, with %1 for the folder
};
SKYLOOM_PRINT_CASE_BY_NAME(DropCase)

class PictureDrops : public ::testing::TestWithParam<DropCase> {};

TEST_P(PictureDrops, OneFileIsTakenAnythingElseRefusedWithOneSentence) {
  QTemporaryDir folder;
  // This folder is the only entry on disk. The named files are never created, so a path is taken
  // without the file being there, and reading it is left to the load.
  ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("photos")));
  QMimeData data;
  GetParam().fill(data, folder.path());
  const PictureDrop drop = ReadPictureDrop(data);
  // A null `path` means that the drop must be refused. A result carries either a path or a
  // refusal, so the other one is checked to be empty.
  if (GetParam().path != nullptr) {
    EXPECT_EQ(drop.path, folder.filePath(QString::fromUtf8(GetParam().path)));
    EXPECT_TRUE(drop.refusal.isEmpty());
  } else {
    EXPECT_TRUE(drop.path.isEmpty());
    // A sentence without %1 comes out of arg() unchanged, though Qt logs a warning about the
    // missing place.
    EXPECT_EQ(drop.refusal, QString::fromUtf8(GetParam().refusal).arg(folder.path()));
  }
}

// fromLocalFile() takes a plain path, so names with spaces and accents need no escaping.
QUrl FileIn(const QString& folder, const char* name) {
  return QUrl::fromLocalFile(folder + QLatin1Char('/') + QString::fromUtf8(name));
}

INSTANTIATE_TEST_SUITE_P(
    Drops, PictureDrops,
    ::testing::Values(
        DropCase{"OneFile", [](QMimeData& d, const QString& f) { d.setUrls({FileIn(f, "beach.jpg")}); }, "beach.jpg",
                 nullptr},
        DropCase{"OneFileWithSpacesAndAccents",
                 [](QMimeData& d, const QString& f) { d.setUrls({FileIn(f, "Ciel étoilé.png")}); }, "Ciel étoilé.png",
                 nullptr},
        DropCase{"OneFileWithItsNameAsText",
                 [](QMimeData& d, const QString& f) {
                   // With both a file URL and text present the URL counts. Text alone is refused
                   // below, even when it looks like a path.
                   d.setUrls({FileIn(f, "beach.jpg")});
                   d.setText(QStringLiteral("beach.jpg"));
                 },
                 "beach.jpg", nullptr},
        DropCase{"TwoFiles",
                 [](QMimeData& d, const QString& f) { d.setUrls({FileIn(f, "a.jpg"), FileIn(f, "b.jpg")}); }, nullptr,
                 "Cannot load 2 files at once: Drop one picture file at a time"},
        DropCase{"AFolder", [](QMimeData& d, const QString& f) { d.setUrls({FileIn(f, "photos")}); }, nullptr,
                 "Cannot load %1/photos: It is a folder, not a picture file"},
        DropCase{"Text", [](QMimeData& d, const QString&) { d.setText(QStringLiteral("/home/me/beach.jpg")); }, nullptr,
                 "Cannot load what was dropped: Only a picture file can be dropped onto the window"},
        DropCase{"AWebAddress",
                 [](QMimeData& d, const QString&) { d.setUrls({QUrl(QStringLiteral("https://example.org/a.jpg"))}); },
                 nullptr, "Cannot load what was dropped: Only a picture file can be dropped onto the window"},
        DropCase{"PixelsOnly",
                 [](QMimeData& d, const QString&) {
                   // Bare pixels have no file behind them, and so no path to load.
                   QImage pixels(4, 3, QImage::Format_RGB32);
                   pixels.fill(Qt::red);
                   d.setImageData(pixels);
                 },
                 nullptr, "Cannot load what was dropped: Only a picture file can be dropped onto the window"}),
    testing::CaseName());

// A drop on the real window, delivered as Qt delivers one from the window system.
class DropOnTheWindowTest : public ::testing::Test {
 protected:
  // Unlike ResponsiveLoadTest this sets no picture source, so the window decodes real files.
  DropOnTheWindowTest() {
    window_.dlgCommonDialog().SetChooser(&chooser_);
    window_.SetUserMessages(&messages_);
    window_.show();
  }

  // Drags `data` over the picture area and drops it there, then lets the queued load run.
  void DropOnPictureArea(const QMimeData& data) {
    // The events go to the window, so the point has to be in the window's coordinates.
    const QPoint at = window_.Image1().mapTo(&window_, QPoint(320, 240));
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window_, &enter);
    // Holds for two files as well: their refusal is told after the drop, not by turning the drag
    // away.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window_, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Copy and move are both offered. Settling on move would tell the source that it may remove
    // its file.
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    for (int round = 0; round < 5; ++round) QApplication::processEvents();
  }

  QString WritePicture(const QString& name, QRgb colour) {
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = folder_.filePath(name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
  }
  QString Text(const char* name) { return window_.findChild<QLineEdit*>(QString::fromLatin1(name))->text(); }

  QTemporaryDir folder_;
  mesh::MeshStore store_;
  MainWindow window_{store_};
  ScriptedChooser chooser_;
  RecordedMessages messages_;
};

TEST_F(DropOnTheWindowTest, DroppedFileLoadsAsLoadImageOfThatFile) {
  const QString path = WritePicture(QStringLiteral("dropped picture.png"), 0xFF11AA33u);
  chooser_.Answer(path);
  window_.findChild<QAction*>(QStringLiteral("mnuFileClose"))->trigger();
  const QImage by_menu = window_.Image1().DisplayedImage();
  const QString text_by_menu = Text("Text2");
  // Changes the surface by hand, so the comparison below cannot pass on the picture that the menu
  // left there.
  window_.Image1().surface().SetPixelBlack(window_.Image1().surface().AreaTopLeft());

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(path)});
  DropOnPictureArea(data);
  EXPECT_EQ(Text("Text2"), text_by_menu);
  EXPECT_EQ(window_.Image1().DisplayedImage(), by_menu);
  EXPECT_TRUE(messages_.errors.isEmpty());
}

TEST_F(DropOnTheWindowTest, DroppedFileThatIsNoPictureIsToldAsLoadImageTellsIt) {
  const QString path = folder_.filePath(QStringLiteral("notes.txt"));
  {
    // The inner block closes the file, so its content is on disk before the window reads it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture\n");
  }
  const QImage before = window_.Image1().DisplayedImage();
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(path)});
  DropOnPictureArea(data);

  // A second recorder keeps the menu's message apart from the drop's, so that the two can be
  // compared.
  RecordedMessages by_menu;
  window_.SetUserMessages(&by_menu);
  chooser_.Answer(path);
  window_.findChild<QAction*>(QStringLiteral("mnuFileClose"))->trigger();
  // Needed because two empty lists would compare equal too.
  ASSERT_EQ(messages_.errors.size(), 1);
  EXPECT_EQ(messages_.errors, by_menu.errors);
  EXPECT_EQ(window_.Image1().DisplayedImage(), before);
  EXPECT_EQ(Text("Text2"), "Image:");
}

TEST_F(DropOnTheWindowTest, RefusedDropChangesNothing) {
  const QImage before = window_.Image1().DisplayedImage();
  QMimeData data;
  // Both are real pictures, so their number is the only ground for refusing them.
  data.setUrls({QUrl::fromLocalFile(WritePicture(QStringLiteral("a.png"), 0xFF0000FFu)),
                QUrl::fromLocalFile(WritePicture(QStringLiteral("b.png"), 0xFF00FF00u))});
  DropOnPictureArea(data);
  EXPECT_EQ(messages_.errors, QStringList{"Cannot load 2 files at once: Drop one picture file at a time"});
  EXPECT_EQ(window_.Image1().DisplayedImage(), before);
  EXPECT_EQ(Text("Text2"), "Image:");
}

// A QLineEdit accepts drops by default and would insert the dropped text. With that turned off, Qt
// offers the drop to the window around it.
TEST_F(DropOnTheWindowTest, TextBoxesLeaveDropsToTheWindow) {
  for (const char* name : {"Text1(2)", "Text1(3)", "Text2"}) {
    EXPECT_FALSE(window_.findChild<QLineEdit*>(QString::fromLatin1(name))->acceptDrops()) << name;
  }
  EXPECT_TRUE(window_.acceptDrops());
}

}  // namespace
}  // namespace skyloom::app
