#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "mesh/mesh_store.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/test_files.h"

namespace skyloom::testing {
namespace {

// skyloom-cli copied where no Qt Gui module lies beside it: what runs on Qt Core alone still runs, and a
// command that needs the module says so.
class WithoutTheQtGuiModule : public ::testing::Test {
 protected:
  WithoutTheQtGuiModule() {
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

TEST_F(WithoutTheQtGuiModule, ThumbnailIsDrawn) {
  const CliRun run = Run({"render", "square.BTG", "-o", "thumbnail.png", "--size", "64"});
  EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
  EXPECT_TRUE(QFile::exists(folder_.filePath("thumbnail.png")));
}

TEST_F(WithoutTheQtGuiModule, WireframeNamesTheMissingModule) {
  const CliRun run = Run({"render", "square.BTG", "-o", "wires.png", "--wireframe"});
  EXPECT_EQ(run.exit_code, 1);
  ASSERT_EQ(run.ErrorLines().size(), 1) << run.err.toStdString();
  EXPECT_TRUE(run.ErrorLines().front().startsWith(
      "skyloom-cli: This command needs the program's Qt Gui module, which cannot be opened ("))
      << run.err.toStdString();
  EXPECT_TRUE(run.err.contains("skyloom-cli-gui.so")) << run.err.toStdString();
  EXPECT_FALSE(QFile::exists(folder_.filePath("wires.png")));
}

}  // namespace
}  // namespace skyloom::testing
