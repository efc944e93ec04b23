/*
 * Checks a start of the program at three depths. ReadCommandLine is called directly on argument
 * lists, a Startup in this process is given a picture path and compared with a second window that
 * loads the same picture from its menu, and the built executable is run as a child process without
 * a display. A picture named at start is loaded from the event loop, so the in-process test has to
 * process events itself after Main returns and before it looks at the result.
 */
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/command_line.h"
#include "app/main_window.h"
#include "app/picture_area.h"
#include "app/startup.h"
#include "mesh/mesh_store.h"
#include "tests/support/app_fakes.h"
#include "tests/support/case_name.h"

namespace skyloom::app {
namespace {

using Action = StartRequest::Action;

// One argument list and the request it must give. An empty string stands for nothing expected, and
// it compares equal to a null QString.
struct ArgumentCase {
  const char* name;
  QStringList arguments;  // after the program's name
  Action action;
  const char* picture;      // relative to the current folder; "" for none
  const char* usage_error;  // "" when there is none
};
SKYLOOM_PRINT_CASE_BY_NAME(ArgumentCase)

class StartArgumentsTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(StartArgumentsTest, ReadsWhatTheArgumentsAskFor) {
  const ArgumentCase& row = GetParam();
  // The program's name goes first, as in QCoreApplication::arguments(), so a row holds just what a
  // user would type after it.
  const StartRequest request = ReadCommandLine(QStringList{QStringLiteral("skyloom")} + row.arguments);
  EXPECT_EQ(request.action, row.action);
  const QString picture = QString::fromUtf8(row.picture);
  // A picture is expected as an absolute path. The empty case is kept apart because
  // absoluteFilePath of an empty name gives the folder's own path rather than nothing.
  EXPECT_EQ(request.picture, picture.isEmpty() ? QString() : QDir::current().absoluteFilePath(picture));
  EXPECT_EQ(request.usage_error, QString::fromUtf8(row.usage_error));
}

// After "--" a word with a leading dash is a picture. A request for help wins over a picture named
// before it, and the picture is then left empty, as it is for two pictures. A single-dash word is
// read as one long name: -bogus is reported as 'bogus', not as an unknown 'b'.
INSTANTIATE_TEST_SUITE_P(
    Arguments, StartArgumentsTest,
    ::testing::Values(ArgumentCase{"None", {}, Action::kStart, "", ""},
                      ArgumentCase{"OnePicture", {"photos/beach.jpg"}, Action::kStart, "photos/beach.jpg", ""},
                      ArgumentCase{"PictureNamedLikeAnOption", {"--", "-beach.jpg"}, Action::kStart, "-beach.jpg", ""},
                      ArgumentCase{"Help", {"--help"}, Action::kHelp, "", ""},
                      ArgumentCase{"ShortHelpWithAPicture", {"a.jpg", "-h"}, Action::kHelp, "", ""},
                      ArgumentCase{"Version", {"--version"}, Action::kVersion, "", ""},
                      ArgumentCase{"ShortVersion", {"-v"}, Action::kVersion, "", ""},
                      ArgumentCase{"TwoPictures", {"a.jpg", "b.jpg"}, Action::kUsageError, "",
                                   "Skyloom opens one picture at a time, not 2"},
                      ArgumentCase{"UnknownOption", {"--wireframe"}, Action::kUsageError, "",
                                   "Unknown option 'wireframe'"},
                      ArgumentCase{"UnknownSingleDashWord", {"-bogus"}, Action::kUsageError, "",
                                   "Unknown option 'bogus'"}),
    testing::CaseName());

// A start with a picture, against Load Image of the same picture in a window of its own.
struct PictureCase {
  const char* name;
  const char* file_name;
  // Because an empty array asks for the drawn picture, a row cannot ask for a file of zero bytes.
  QByteArray content;  // a picture is drawn when empty
  bool write;          // false: the file does not exist
};
SKYLOOM_PRINT_CASE_BY_NAME(PictureCase)

class StartWithPictureTest : public ::testing::TestWithParam<PictureCase> {
 protected:
  // Gives the path of the row's file inside folder_, which is deleted with the fixture. The write
  // flag is looked at before the content, so the missing row gets a path with nothing behind it.
  // The checks are EXPECT because ASSERT needs a function that returns void.
  QString MakeFile() {
    const PictureCase& row = GetParam();
    const QString path = folder_.filePath(QString::fromUtf8(row.file_name));
    if (!row.write) return path;
    if (row.content.isEmpty()) {
      // Asymmetric and distinct in every channel, so a flip or a swap would show.
      QImage image(97, 61, QImage::Format_RGB32);
      // The largest values are red 17 + 2 x 96 = 209 and green 34 + 3 x 60 = 214, so no channel
      // overflows at this size; a wider or taller picture may need smaller steps.
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(0x11 + 2 * x, 0x22 + 3 * y, 0x33));
      }
      EXPECT_TRUE(image.save(path, "PNG"));
    } else {
      // The file object closes at the end of this block, so its buffered bytes are written out
      // before the path is used.
      QFile file(path);
      EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(row.content) == row.content.size());
    }
    return path;
  }

  static QString Text2(MainWindow& window) { return window.findChild<QLineEdit*>(QStringLiteral("Text2"))->text(); }

  QTemporaryDir folder_;
};

TEST_P(StartWithPictureTest, OpensItOnceShownExactlyAsLoadImageWould) {
  const QString path = MakeFile();

  mesh::MeshStore store;
  MainWindow by_menu(store);
  testing::ScriptedChooser chooser({path});
  testing::RecordedMessages menu_messages;
  by_menu.dlgCommonDialog().SetChooser(&chooser);
  by_menu.SetUserMessages(&menu_messages);
  // Taken before the menu action, as the picture a window shows with nothing loaded.
  const QImage galaxy = by_menu.Image1().DisplayedImage();
  // Triggering this action is what loads the picture here, with the chooser supplying the path, so
  // the chooser and the message recorder must be in place first.
  by_menu.findChild<QAction*>(QStringLiteral("mnuFileClose"))->trigger();

  Startup module;
  module.Main(path);
  MainWindow& started = *module.Window();
  testing::RecordedMessages start_messages;
  // Set after Main but before any event is processed, so an error from the load lands in this
  // list.
  started.SetUserMessages(&start_messages);
  // Nothing is loaded until the event loop runs, after the window is shown.
  EXPECT_TRUE(started.isVisible());
  EXPECT_EQ(Text2(started), "Image:");
  EXPECT_EQ(started.Image1().DisplayedImage(), galaxy);
  // The picture is loaded from the event loop once the window has painted itself.
  for (int round = 0; round < 2000 && Text2(started) == "Image:" && start_messages.errors.isEmpty(); ++round) {
    // The loop ends on a new text, a recorded error or the round limit. At up to about 10 ms a
    // round the wait is capped near 20 seconds, after which the checks below fail instead of the
    // test hanging.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }

  // The two windows are compared with each other first. The branches below then check the outcome
  // itself, because two windows that went wrong in the same way would also be equal.
  EXPECT_EQ(Text2(started), Text2(by_menu));
  EXPECT_EQ(started.Image1().DisplayedImage(), by_menu.Image1().DisplayedImage());
  EXPECT_EQ(start_messages.errors, menu_messages.errors);
  if (menu_messages.errors.isEmpty()) {
    EXPECT_EQ(Text2(started), "Image: " + path);
    EXPECT_NE(started.Image1().DisplayedImage(), galaxy);
  } else {
    // ASSERT, because the next line indexes the list.
    ASSERT_EQ(start_messages.errors.size(), 1);
    EXPECT_TRUE(start_messages.errors[0].startsWith("Cannot load " + path + ": ")) << start_messages.errors[0].toStdString();
    EXPECT_EQ(started.Image1().DisplayedImage(), galaxy);
  }
  started.close();
}

INSTANTIATE_TEST_SUITE_P(Pictures, StartWithPictureTest,
                         ::testing::Values(PictureCase{"Picture", "shore view.png", {}, true},
                                           PictureCase{"NotAPicture", "notes.jpg", "shopping list\n", true},
                                           PictureCase{"Missing", "gone.png", {}, false}),
                         testing::CaseName());

struct NoDisplayCase {
  const char* name;
  QStringList arguments;
  int exit_code;
  QString expected_output;
  const char* error_start;  // "" when standard error stays empty
};
SKYLOOM_PRINT_CASE_BY_NAME(NoDisplayCase)

class NoDisplayTest : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplayTest, AnswersOrSaysWhatIsMissingWithoutOpeningOne) {
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // The child must find no display server, and a platform plugin chosen for the test run, such as
  // offscreen, must not reach it either, or it could open its window there.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(QString::fromLatin1(name));
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(SKYLOOM_APP_PATH), GetParam().arguments);
  // False on a timeout and also when the program could not be started; the exit values below would
  // mean nothing then.
  ASSERT_TRUE(program.waitForFinished(60000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), GetParam().exit_code);
  EXPECT_EQ(QString::fromLocal8Bit(program.readAllStandardOutput()), GetParam().expected_output);
  const QString error = QString::fromLocal8Bit(program.readAllStandardError());
  const QString error_start = QString::fromUtf8(GetParam().error_start);
  EXPECT_EQ(error.left(error_start.size()), error_start) << error.toStdString();
  // An empty error_start matches any text in the check above, so this line is what makes the
  // option rows demand a silent standard error.
  EXPECT_EQ(error.isEmpty(), error_start.isEmpty()) << error.toStdString();
}

// Exit code 0 goes with an answered option, 1 with a start that finds no display and 2 with wrong
// usage. Two pictures give 2 even here, so usage is judged before the display is needed.
INSTANTIATE_TEST_SUITE_P(Options, NoDisplayTest,
                         ::testing::Values(NoDisplayCase{"Help", {"--help"}, 0, HelpText(), ""},
                                           NoDisplayCase{"Version", {"--version"}, 0, QStringLiteral("skyloom 1.0\n"), ""},
                                           NoDisplayCase{"WrongUsage", {"a.jpg", "b.jpg"}, 2, {},
                                                         "skyloom: Skyloom opens one picture at a time, not 2\n"
                                                         "Try 'skyloom --help'\n"},
                                           NoDisplayCase{"Start", {}, 1, {},
                                                         "skyloom: Cannot open a window: there is no display"},
                                           NoDisplayCase{"StartWithAPicture", {"a.jpg"}, 1, {},
                                                         "skyloom: Cannot open a window: there is no display"}),
                         testing::CaseName());

TEST(HelpTextTest, StartsWithTheUsageAndNamesEveryOption) {
  const QString help = HelpText();
  EXPECT_TRUE(help.startsWith("Usage: skyloom [PICTURE]\n"));
  for (const char* option : {"-h, --help", "-v, --version"}) EXPECT_TRUE(help.contains(QString::fromLatin1(option)));
}

}  // namespace
}  // namespace skyloom::app
