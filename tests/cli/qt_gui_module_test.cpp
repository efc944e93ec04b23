#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "mesh/mesh_store.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/test_files.h"
#include "tests/picture/fixtures/picture_fixtures.h"
#include "tests/support/case_name.h"

namespace skyloom::testing {
namespace {

// skyloom-cli copied where none of its modules lies beside it (the Qt Gui module and the module of Qt's image
// readers): what runs on Qt Core alone still runs, and a command that needs a module says which.
class WithoutItsModules : public ::testing::Test {
 protected:
  WithoutItsModules() {
    EXPECT_TRUE(QFile::copy(QStringLiteral(SKYLOOM_CLI_PATH), folder_.filePath("skyloom-cli")));
    auto store = std::make_unique<mesh::MeshStore>();
    FillSquareMesh(*store);
    WriteWholeFile(folder_.filePath("square.BTG"), ToByteArray(BackgroundBytes(*store)));
  }

  CliRun Run(const QStringList& arguments) const {
    QProcess process;
    process.setWorkingDirectory(folder_.path());
    process.start(folder_.filePath("skyloom-cli"), arguments);
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
  }

  QTemporaryDir folder_;
};

TEST_F(WithoutItsModules, ThumbnailIsDrawn) {
  const CliRun run = Run({"render", "square.BTG", "-o", "thumbnail.png", "--size", "64"});
  EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
  EXPECT_TRUE(QFile::exists(folder_.filePath("thumbnail.png")));
}

TEST_F(WithoutItsModules, WireframeNamesTheMissingModule) {
  const CliRun run = Run({"render", "square.BTG", "-o", "wires.png", "--wireframe"});
  EXPECT_EQ(run.exit_code, 1);
  ASSERT_EQ(run.ErrorLines().size(), 1) << run.err.toStdString();
  EXPECT_TRUE(run.ErrorLines().front().startsWith(
      "skyloom-cli: This command needs the program's Qt Gui module, which cannot be opened ("))
      << run.err.toStdString();
  EXPECT_TRUE(run.err.contains("skyloom-cli-gui.so")) << run.err.toStdString();
  EXPECT_FALSE(QFile::exists(folder_.filePath("wires.png")));
}

TEST_F(WithoutItsModules, PngIsConverted) {
  WriteWholeFile(folder_.filePath("tiny.png"), Encode(WavesPicture(64, 48), "png"));
  const CliRun run = Run({"convert", "tiny.png"});
  EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
  EXPECT_TRUE(QFile::exists(folder_.filePath("tiny.BTG")));
}

TEST_F(WithoutItsModules, PictureOnlyQtReadsNamesTheMissingModule) {
  WriteWholeFile(folder_.filePath("tiny.xpm"), Encode(WavesPicture(64, 48), "xpm"));
  const CliRun run = Run({"convert", "tiny.xpm"});
  EXPECT_EQ(run.exit_code, 1);
  ASSERT_EQ(run.ErrorLines().size(), 2) << run.err.toStdString();
  EXPECT_TRUE(run.ErrorLines().front().startsWith(
      "skyloom-cli: tiny.xpm: Pictures read by Qt's image readers cannot be loaded: the Qt image module of this "
      "installation cannot be used ("))
      << run.err.toStdString();
  EXPECT_TRUE(run.err.contains("skyloom-qt-readers.so")) << run.err.toStdString();
  EXPECT_FALSE(QFile::exists(folder_.filePath("tiny.BTG")));
}

// Qt Gui and the dozens of libraries it brings are mapped only for a picture that Qt's readers read, as the
// system's loader reports each library it maps. A sanitized program maps Qt Gui at start all the same (see
// cli/CMakeLists.txt); the module of Qt's readers is opened only for such a picture in every build.
struct StartCase {
  std::string name;
  QStringList arguments;
  std::function<void(const QString& folder)> write;
  bool read_by_qt;
};
SKYLOOM_PRINT_CASE_BY_NAME(StartCase)

class MappedAtStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(MappedAtStart, QtGuiOnlyForAPictureQtReads) {
  QTemporaryDir folder;
  GetParam().write(folder.path());
  QProcess process;
  process.setWorkingDirectory(folder.path());
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
  environment.insert(QStringLiteral("LD_DEBUG_OUTPUT"), folder.filePath("loader"));
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(SKYLOOM_CLI_PATH), GetParam().arguments);
  ASSERT_TRUE(process.waitForStarted(60000));
  const qint64 id = process.processId();
  ASSERT_TRUE(process.waitForFinished(60000));
  ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  // The loader's report of the program's own process (the drawing program of an SVG writes one of its own).
  const QByteArray mapped = ReadWholeFile(folder.filePath("loader.%1").arg(id));
  EXPECT_EQ(mapped.contains("/skyloom-qt-readers.so"), GetParam().read_by_qt);
  if (!SKYLOOM_CLI_MAPS_QT_GUI_AT_START) {
    EXPECT_EQ(mapped.contains("file=libQt6Gui.so"), GetParam().read_by_qt);
  }
}

void Nothing(const QString&) {}

void Picture(const QString& folder, const char* name, const char* format) {
  WriteWholeFile(folder + u'/' + QString::fromLatin1(name), Encode(WavesPicture(64, 48), format));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, MappedAtStart,
    ::testing::Values(StartCase{"Version", {"--version"}, Nothing, false},
                      StartCase{"Png",
                                {"convert", "tiny.png", "-o", "tiny.BTG"},
                                [](const QString& f) { Picture(f, "tiny.png", "png"); },
                                false},
                      StartCase{"Jpeg",
                                {"convert", "tiny.jpg", "-o", "tiny.BTG"},
                                [](const QString& f) { Picture(f, "tiny.jpg", "jpg"); },
                                false},
                      StartCase{"Svg",
                                {"convert", "drawing.svg", "-o", "drawing.BTG"},
                                [](const QString& f) {
                                  WriteWholeFile(f + "/drawing.svg",
                                                 "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 4 3'>"
                                                 "<rect width='4' height='3' fill='#C03020'/></svg>");
                                },
                                false},
                      // A folder's pictures are told by their suffixes, those of Qt's readers among them, which
                      // are found without opening a reader: the pictures are the program's own here, and the
                      // other file is left out.
                      StartCase{"Folder",
                                {"convert", "photos", "-d", "out", "-q"},
                                [](const QString& f) {
                                  QDir(f).mkdir("photos");
                                  Picture(f, "photos/a.png", "png");
                                  Picture(f, "photos/b.jpg", "jpg");
                                  WriteWholeFile(f + "/photos/notes.txt", "not a picture");
                                },
                                false},
                      StartCase{"Xpm",
                                {"convert", "tiny.xpm", "-o", "tiny.BTG"},
                                [](const QString& f) { Picture(f, "tiny.xpm", "xpm"); },
                                true}),
    testing::CaseName());

}  // namespace
}  // namespace skyloom::testing
