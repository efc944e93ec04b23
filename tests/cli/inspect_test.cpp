#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

#include "mesh/mesh_store.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/test_files.h"

namespace skyloom::testing {
namespace {

class InspectTest : public ::testing::Test {
 protected:
  InspectTest() {
    auto store = std::make_unique<mesh::MeshStore>();
    WriteWholeFile(Path("empty.BTG"), ToByteArray(BackgroundBytes(*store)));
    FillSquareMesh(*store);
    square_ = ToByteArray(BackgroundBytes(*store));
    WriteWholeFile(Path("square.BTG"), square_);
  }

  QString Path(const QString& name) const { return folder_.filePath(name); }
  CliRun Cli(const QStringList& arguments) const { return RunCli(arguments, folder_.path()); }

  QTemporaryDir folder_;
  QByteArray square_;
};

TEST_F(InspectTest, ValidFilesAreSummarised) {
  const CliRun run = Cli({"inspect", "empty.BTG", "square.BTG"});
  EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
  EXPECT_TRUE(run.err.isEmpty());
  EXPECT_EQ(QString::fromUtf8(run.out),
            "empty.BTG: valid\n"
            "  length    140 bytes = 140 + 40 x 0 + 16 x 0\n"
            "  vertices  0\n"
            "  polygons  0\n"
            "  header    at 0: 1536, Vertices 0, at 8: 0, Polygons 0, at 16: 200, at 20: 200, Zoom 0.5, at 28: 635, "
            "at 32: 475, at 48: 0, at 52: 0, at 56: 0, at 60: 255\n"
            "  trailer   LightX 100, LightY 100, LightR 100, LightG 100, LightB 100, LightAL 100, BackR 100, BackG 100, "
            "BackB 100, BackAL 100\n"
            "  result    every byte is as Skyloom writes it\n"
            "square.BTG: valid\n"
            "  length    332 bytes = 140 + 40 x 4 + 16 x 2\n"
            "  vertices  4: X 0 to 20, Y 0 to 10; R 0 to 255, G 0 to 255, B 0 to 255, AL 255, BR 255\n"
            "  polygons  2: corners 0 to 3, all of them vertices of the file\n"
            "  header    at 0: 1536, Vertices 4, at 8: 0, Polygons 2, at 16: 200, at 20: 200, Zoom 0.5, at 28: 635, "
            "at 32: 475, at 48: 0, at 52: 0, at 56: 0, at 60: 255\n"
            "  trailer   LightX 100, LightY 100, LightR 100, LightG 100, LightB 100, LightAL 100, BackR 100, BackG 100, "
            "BackB 100, BackAL 100\n"
            "  result    every byte is as Skyloom writes it\n");
}

TEST_F(InspectTest, EachBadFileGetsOneLineAndTheOthersAreStillInspected) {
  QByteArray corner = square_;
  corner[272] = 4;  // V2 of polygon 1
  WriteWholeFile(Path("corner.BTG"), corner);
  WriteWholeFile(Path("short.BTG"), square_.left(100));
  QByteArray light = square_;
  light[300] = 50;  // LightR
  WriteWholeFile(Path("light.BTG"), light);

  const CliRun run = Cli({"inspect", "corner.BTG", "missing.BTG", "short.BTG", "light.BTG", "square.BTG"});

  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.ErrorLines(),
            QStringList({"skyloom-cli: corner.BTG: Offset 272, V2 of polygon 1: holds 4, not one of the file's "
                         "vertices 0 to 3",
                         "skyloom-cli: missing.BTG: No such file or directory",
                         "skyloom-cli: short.BTG: Offset 100, Y of vertex 0: the file ends here, after 100 bytes, but "
                         "its 4 vertices and 2 polygons need 332 bytes",
                         "skyloom-cli: light.BTG: Offset 300, LightR: holds 50; Skyloom writes 100"}));
  // A file whose records are all in place is still summarised, and says what is wrong.
  const QString out = QString::fromUtf8(run.out);
  EXPECT_TRUE(out.startsWith("light.BTG: not valid\n")) << out.toStdString();
  EXPECT_TRUE(out.contains("  result    Offset 300, LightR: holds 50; Skyloom writes 100\nsquare.BTG: valid\n"))
      << out.toStdString();
}

TEST_F(InspectTest, HostileCountsAreRefusedFromTheHeaderAlone) {
  QByteArray hostile = square_.left(64);
  hostile[4] = '\xFF';
  hostile[5] = '\xFF';
  hostile[6] = '\xFF';
  hostile[7] = '\x7F';  // Vertices 2147483647
  WriteWholeFile(Path("hostile.BTG"), hostile);
  const CliRun run = Cli({"inspect", "hostile.BTG"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.ErrorLines(),
            QStringList({"skyloom-cli: hostile.BTG: Offset 4, Vertices: holds 2147483647, more than the 100001 "
                         "vertex records a background file can hold"}));
  EXPECT_TRUE(run.out.isEmpty());
}

TEST_F(InspectTest, StandardInputIsReadForADash) {
  const CliRun run = RunCli({"inspect", "-"}, folder_.path(), square_.left(300));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.ErrorLines(),
            QStringList({"skyloom-cli: standard input: Offset 300, LightR: the file ends here, after 300 bytes, but "
                         "its 4 vertices and 2 polygons need 332 bytes"}));
  const CliRun whole = RunCli({"inspect", "-"}, folder_.path(), square_);
  EXPECT_EQ(whole.exit_code, 0) << whole.err.toStdString();
  EXPECT_TRUE(whole.out.startsWith("standard input: valid\n  length    332 bytes")) << whole.out.toStdString();
}

TEST_F(InspectTest, FolderIsNoBackgroundFile) {
  const CliRun run = Cli({"inspect", "."});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.ErrorLines(), QStringList({"skyloom-cli: .: It is a folder, not a background file"}));
}

TEST_F(InspectTest, TraceIsTheProgramsFileTraceOfTheSameSave) {
  SavePicture(PartlyBlackPicture(120, 90), Path("sky.png"), "png");
  ASSERT_EQ(Cli({"convert", "sky.png", "-o", "sky.BTG", "--trace-file", "saved.txt"}).exit_code, 0);

  const CliRun run = Cli({"inspect", "--trace", "sky.BTG"});

  EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
  EXPECT_EQ(run.out, ReadWholeFile(Path("saved.txt")));
}

TEST_F(InspectTest, TraceOfTheEmptyFileIsTheTwentyThreeLines) {
  const CliRun run = Cli({"inspect", "empty.BTG", "--trace"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out,
            "1536\n0\n0\n635\n475\n0\n0\n0\n255\n0\n200\n200\nSEEK: 89\n"
            "light X: 100\nlight Y: 100\nlight R: 100\nlight G: 100\nlight B: 100\nlight AL: 100\n"
            "Back R: 100\nBack G: 100\nBack B: 100\nBack AL: 100\n");
}

}  // namespace
}  // namespace skyloom::testing
