/*
 * Drives the main window's menu commands for loading, creating a background and saving, with the
 * file dialog and the message boxes replaced by fakes. A test queues a path with Answer, triggers
 * an item through Run and then compares the picture, the text fields, the messages, the trace
 * counts and the files on disk. A request without a queued answer counts as a cancel. The later
 * tests save to targets that are no plain writable file: a pipe, a locked folder and a full
 * device.
 */
#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "app/main_window.h"
#include "app/picture_area.h"
#include "mesh/mesh_store.h"
#include "save/failure.h"
#include "tests/support/app_fakes.h"
#include "tests/support/fifo_reader.h"

namespace skyloom::app {
namespace {

using testing::RecordedMessages;
using testing::ScriptedChooser;

// The main window with its file dialog and message boxes answered by the test.
class CommandsTest : public ::testing::Test {
 protected:
  // The fakes are declared after the window, but by the time this body runs all members are built.
  // They have to be in place before the first Run, which would otherwise reach the real dialogs.
  CommandsTest() {
    window_.dlgCommonDialog().SetChooser(&chooser_);
    window_.SetUserMessages(&messages_);
  }

  // The item must exist, as the pointer is not tested. trigger() emits directly, so tests look at
  // the results right after it.
  void Run(const char* item) { window_.findChild<QAction*>(QString::fromLatin1(item))->trigger(); }
  QString Text(const char* name) { return window_.findChild<QLineEdit*>(QString::fromLatin1(name))->text(); }
  QImage Displayed() { return window_.Image1().DisplayedImage(); }

  // A picture split into four coloured quadrants, written as PNG.
  QString WriteQuadrants(const QString& name, int width, int height) {
    // Clockwise from the top left the colours are red, green, blue and yellow, all different, so a
    // flipped or turned picture would show in its corners.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const bool right = x >= width / 2, bottom = y >= height / 2;
        image.setPixel(x, y, right ? (bottom ? 0xFF0000FFu : 0xFF00FF00u) : (bottom ? 0xFFFFFF00u : 0xFFFF0000u));
      }
    }
    const QString path = folder_.filePath(name);
    // The format is named, so the file is a PNG whatever its extension.
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
  }

  QByteArray ReadFile(const QString& path) {
    QFile file(path);
    // A failed open is recorded and the test goes on with empty contents, so a size check after it
    // fails too.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
  }

  QTemporaryDir folder_;
  mesh::MeshStore store_;
  MainWindow window_{store_};
  ScriptedChooser chooser_;
  RecordedMessages messages_;
};

TEST_F(CommandsTest, LoadImageAsksWithTheOpenDialogAndCancelChangesNothing) {
  const QImage before = Displayed();
  // Despite its name, this is the item that loads a picture. No answer is queued yet, so the
  // dialog is cancelled.
  Run("mnuFileClose");
  ASSERT_EQ(chooser_.requests.size(), 1);
  EXPECT_EQ(chooser_.requests[0].title, "Open");
  EXPECT_EQ(chooser_.requests[0].filter, "Image Files (*.*)|*.*");
  EXPECT_EQ(chooser_.requests[0].mode, DialogMode::kOpen);
  EXPECT_EQ(Text("Text2"), "Image:");
  EXPECT_EQ(Displayed(), before);

  const QString path = WriteQuadrants("quadrants.png", 320, 240);
  chooser_.Answer(path);
  Run("mnuFileClose");
  const QImage loaded = Displayed();
  Run("mnuFileClose");  // cancelled after a load
  EXPECT_EQ(Text("Text2"), "Image: " + path);
  EXPECT_EQ(Displayed(), loaded);
  EXPECT_TRUE(messages_.errors.isEmpty());
}

TEST_F(CommandsTest, LoadedPictureFillsTheWholeArea) {
  chooser_.Answer(WriteQuadrants("quadrants.png", 320, 240));
  Run("mnuFileClose");
  const QImage shown = Displayed();
  // The picture is half the area's size in both directions, 320 by 240 against 640 by 480. Finding
  // the four colours in the area's outermost corners shows that it was stretched, not placed at
  // its own size.
  EXPECT_EQ(shown.pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(shown.pixel(639, 0), 0xFF00FF00u);
  EXPECT_EQ(shown.pixel(0, 479), 0xFFFFFF00u);
  EXPECT_EQ(shown.pixel(639, 479), 0xFF0000FFu);
}

TEST_F(CommandsTest, LoadAfterCreateBackgroundClearsTheMarksButKeepsMeshAndCounters) {
  const QString path = WriteQuadrants("quadrants.png", 640, 480);
  chooser_.Answer(path);
  Run("mnuFileClose");
  const QImage clean = Displayed();
  // This item creates the background, which fills the mesh and draws its marks over the picture.
  Run("mnuEditUndo");
  // Makes sure there are marks to clear; without them the comparison after the second load would
  // prove nothing.
  ASSERT_NE(Displayed(), clean);
  // A copy, so that it keeps the row as it was if the load were to change the table.
  const mesh::PolygonRow first_triangle = store_.PolygonTable[0];
  chooser_.Answer(path);
  Run("mnuFileClose");
  EXPECT_EQ(Displayed(), clean);
  EXPECT_EQ(Text("Text1(2)"), "Vertices: 1332");
  EXPECT_EQ(Text("Text1(3)"), "Polygons: 2520");
  EXPECT_EQ(store_.PolygonCount, 2520);
  EXPECT_EQ(store_.PolygonTable[0], first_triangle);
  // 6660 is 5 times the 1332 vertices: the second load neither adds sampling lines nor drops them.
  EXPECT_EQ(window_.SamplingTrace().LineCount(), 6660u);
}

TEST_F(CommandsTest, PathWithSpacesAndNonAsciiLettersIsShownAsGiven) {
  const QString path = WriteQuadrants(QStringLiteral("Ciel étoilé über Zürich.png"), 64, 48);
  chooser_.Answer(path);
  Run("mnuFileClose");
  EXPECT_TRUE(messages_.errors.isEmpty());
  EXPECT_EQ(Text("Text2"), QStringLiteral("Image: ") + path);
}

TEST_F(CommandsTest, PictureThatCannotBeLoadedIsReportedAndChangesNothing) {
  // The name promises a JPEG while the contents are plain text, so the failure comes from decoding
  // and not from a missing file.
  const QString path = folder_.filePath("notes.jpg");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("these are not the pixels you are looking for");
  file.close();
  const QImage before = Displayed();
  chooser_.Answer(path);
  Run("mnuFileClose");
  ASSERT_EQ(messages_.errors.size(), 1);
  // Only the start is compared, since the reason after it is worded by the image reader.
  EXPECT_TRUE(messages_.errors[0].startsWith("Cannot load " + path + ": ")) << messages_.errors[0].toStdString();
  EXPECT_EQ(Text("Text2"), "Image:");
  EXPECT_EQ(Displayed(), before);
}

TEST_F(CommandsTest, SaveAsksWithTheSaveDialogAndCancelWritesAndTracesNothing) {
  Run("mnuFileSave");
  ASSERT_EQ(chooser_.requests.size(), 1);
  EXPECT_EQ(chooser_.requests[0].title, "Save");
  EXPECT_EQ(chooser_.requests[0].filter, "FH Background Files (*.BTG)|*.BTG");
  EXPECT_EQ(chooser_.requests[0].mode, DialogMode::kSave);
  EXPECT_EQ(window_.FileTrace().LineCount(), 0u);
  // An empty folder also shows that no temporary file was left behind.
  EXPECT_TRUE(QDir(folder_.path()).isEmpty());
  // A cancel is the user's choice, not a failure: no message at all.
  EXPECT_TRUE(messages_.failures.isEmpty()) << messages_.errors.join('\n').toStdString();
}

TEST_F(CommandsTest, SaveBeforeAndAfterCreateBackgroundWritesTheCurrentMesh) {
  const QString empty_path = folder_.filePath("empty");  // no extension is added
  chooser_.Answer(empty_path);
  Run("mnuFileSave");
  // A mesh without vertices or polygons still makes a file, of 140 bytes and 23 trace lines.
  EXPECT_EQ(ReadFile(empty_path).size(), 140);
  EXPECT_EQ(window_.FileTrace().LineCount(), 23u);

  chooser_.Answer(WriteQuadrants("quadrants.png", 640, 480));
  Run("mnuFileClose");
  Run("mnuEditUndo");
  const QString full_path = folder_.filePath("full.BTG");
  chooser_.Answer(full_path);
  Run("mnuFileSave");
  EXPECT_EQ(ReadFile(full_path).size(), 93740);
  // The file trace runs on from save to save: the 23 lines of the empty mesh stay and the full one
  // adds 20759.
  EXPECT_EQ(window_.FileTrace().LineCount(), 23u + 20759u);
  EXPECT_TRUE(messages_.errors.isEmpty());
}

TEST_F(CommandsTest, FailedSaveSaysWhyAndTracesNothing) {
  // The folder in this path does not exist, and the save is expected to report that instead of
  // creating it.
  const QString path = folder_.filePath("missing folder/out.BTG");
  chooser_.Answer(path);
  Run("mnuFileSave");
  ASSERT_EQ(messages_.errors.size(), 1);
  EXPECT_TRUE(messages_.errors[0].startsWith("Cannot save " + path + ": ")) << messages_.errors[0].toStdString();
  EXPECT_EQ(window_.FileTrace().LineCount(), 0u);
}

TEST_F(CommandsTest, SaveToANamedPipeWritesThroughItAndKeepsIt) {
  const QString path = folder_.filePath("pipe.BTG");
  ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << std::strerror(errno);
  // Opened before the save, because a pipe opened for writing waits for a reader, or fails if told
  // not to wait.
  testing::FifoReader reader(QFile::encodeName(path).toStdString());
  ASSERT_TRUE(reader.IsOpen());
  chooser_.Answer(path);

  Run("mnuFileSave");
  reader.WriterDone();

  EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join(u'\n').toStdString();
  // The empty mesh, as the window saves it before any Create Background.
  EXPECT_EQ(reader.Received().size(), 140u);
  // The length is given because the text begins with a zero byte, at which a plain C string would
  // already end.
  EXPECT_EQ(reader.Received().substr(0, 4), std::string("\x00\x06\x00\x00", 4));
  EXPECT_EQ(window_.FileTrace().LineCount(), 23u);
  struct stat status {};
  // lstat looks at the name itself, so a pipe replaced by a regular file or a link would be
  // noticed.
  ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
  // QDir counts pipes as system entries and leaves them out without that flag. The list has to
  // hold the pipe alone, with no temporary beside it.
  EXPECT_EQ(QDir(folder_.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
            QStringList{"pipe.BTG"});
}

TEST_F(CommandsTest, SaveIntoAFolderWithoutWritePermissionSaysPermissionDenied) {
  ASSERT_TRUE(QDir(folder_.path()).mkdir("locked"));
  const auto enter_only = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther;
  // QTemporaryDir makes its folder for the owner alone; others need to enter it too, so that
  // nobody gets as far as the locked folder inside.
  ASSERT_TRUE(QFile::setPermissions(folder_.path(), enter_only | QFileDevice::WriteOwner));
  ASSERT_TRUE(QFile::setPermissions(folder_.filePath("locked"), enter_only));
  const QString path = folder_.filePath("locked/out.BTG");
  chooser_.Answer(path);

  // Root passes every permission check, so the save runs as nobody then.
  const bool as_root = ::geteuid() == 0;
  // The group is changed first, because once the user is nobody the process may no longer take on
  // another group.
  if (as_root && (::setegid(65534) != 0 || ::seteuid(65534) != 0)) GTEST_SKIP() << "cannot act as the user nobody";
  Run("mnuFileSave");
  if (as_root) {
    // Root is taken back before the checks, so that they and the removal of the folder run with
    // the usual rights. A failure here ends the test at once.
    ASSERT_EQ(::seteuid(0), 0);
    ASSERT_EQ(::setegid(0), 0);
  }

  // The whole message is compared; its reason is built from the error number, so the test does not
  // depend on the system's wording.
  EXPECT_EQ(messages_.errors, QStringList{"Cannot save " + path + ": " + save::SystemReason(EACCES)});
  EXPECT_TRUE(QDir(folder_.filePath("locked")).isEmpty());
}

// A copy of the kernel's full device, made by the test: a disk with no room at all.
TEST_F(CommandsTest, SaveToAFullDeviceSaysNoSpaceIsLeft) {
  const QString path = folder_.filePath("full");
  // Making a device node takes privileges that ordinary users and many containers lack, so the
  // test is skipped there and not failed.
  if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
    GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
  }
  struct statvfs volume {};
  // On a volume mounted without device support the node can be made but not opened, which would
  // give another error than the one tested.
  if (::statvfs(QFile::encodeName(folder_.path()).constData(), &volume) == 0 && (volume.f_flag & ST_NODEV) != 0) {
    GTEST_SKIP() << "the temporary folder's file system does not open devices";
  }
  chooser_.Answer(path);

  Run("mnuFileSave");

  EXPECT_EQ(messages_.errors, QStringList{"Cannot save " + path + ": " + save::SystemReason(ENOSPC)});
  EXPECT_EQ(window_.FileTrace().LineCount(), 0u);
  struct stat status {};
  ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0);
  // The node must still be a device: a save that replaced it with a regular file would have
  // succeeded without meeting the full disk.
  EXPECT_TRUE(S_ISCHR(status.st_mode));
}

}  // namespace
}  // namespace skyloom::app
