/*
 * Runs the command line's inspect command on background files and checks its exit code, its
 * standard output and its error lines, in the plain, JSON and trace forms. The fixture writes two
 * valid files, an empty mesh and a square of four vertices, and keeps the square's bytes. Tests of
 * bad input patch or cut copies of those bytes at fixed offsets, so the offsets and field names in
 * the messages depend on the file layout. The parameterised tests start from a full grid mesh
 * instead, change it, and expect the reason why Create Background cannot have made it.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "mesh/mesh_store.h"
#include "mesh/triangulation.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/test_files.h"
#include "tests/support/case_name.h"

namespace skyloom::testing {
namespace {

// Gives each test a temporary folder of its own, with empty.BTG and square.BTG already in it.
// Tests that need a damaged file edit a copy of square_, whose layout is fixed: 84 bytes of
// header, 4 vertices of 40 bytes from 84, 2 polygons of 16 bytes from 244, and a trailer of 56
// bytes from 276 to 332.
class InspectTest : public ::testing::Test {
 protected:
  InspectTest() {
    auto store = std::make_unique<mesh::MeshStore>();
    // The empty file has to be written before FillSquareMesh, because both files come from the
    // same store.
    WriteWholeFile(Path("empty.BTG"), ToByteArray(BackgroundBytes(*store)));
    FillSquareMesh(*store);
    square_ = ToByteArray(BackgroundBytes(*store));
    WriteWholeFile(Path("square.BTG"), square_);
  }

  QString Path(const QString& name) const { return folder_.filePath(name); }
  // The command runs in the temporary folder, so the plain file names in the arguments are those
  // that Path() resolves, and the messages show them without a folder.
  CliRun Cli(const QStringList& arguments) const { return RunCli(arguments, folder_.path()); }

  QTemporaryDir folder_;
  QByteArray square_;
};

// The files are reported in the order of the arguments, and nothing goes to the error stream. The
// lengths show the layout at work: 140 + 40 x 4 + 16 x 2 = 332. A file without vertices counts as
// made by Create Background, while the valid square does not: validity and origin are separate
// answers.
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
            "  made by Create Background: yes\n"
            "square.BTG: valid\n"
            "  length    332 bytes = 140 + 40 x 4 + 16 x 2\n"
            "  vertices  4: X 0 to 20, Y 0 to 10; R 0 to 255, G 0 to 255, B 0 to 255, AL 255, BR 255\n"
            "  polygons  2: corners 0 to 3, all of them vertices of the file\n"
            "  header    at 0: 1536, Vertices 4, at 8: 0, Polygons 2, at 16: 200, at 20: 200, Zoom 0.5, at 28: 635, "
            "at 32: 475, at 48: 0, at 52: 0, at 56: 0, at 60: 255\n"
            "  trailer   LightX 100, LightY 100, LightR 100, LightG 100, LightB 100, LightAL 100, BackR 100, BackG 100, "
            "BackB 100, BackAL 100\n"
            "  result    every byte is as Skyloom writes it\n"
            "  made by Create Background: no (it has 4 vertices; Create Background makes 1332)\n");
}

// One run takes four bad files and a good one, to show that a failure neither stops the run nor is
// forgotten in the exit code. Only light.BTG and square.BTG reach the output: the other three have
// a reference out of range, no file, or too few bytes for their records.
TEST_F(InspectTest, EachBadFileGetsOneLineAndTheOthersAreStillInspected) {
  QByteArray corner = square_;
  // Polygon 1 starts at 244 + 16 = 260 and its V2 lies 12 bytes in. The square's vertices are 0 to
  // 3, so 4 is the smallest index out of range.
  corner[272] = 4;  // V2 of polygon 1
  WriteWholeFile(Path("corner.BTG"), corner);
  // The cut falls 16 bytes into vertex 0, which starts at 84, so the header with its counts is
  // whole and the needed 332 bytes can still be worked out.
  WriteWholeFile(Path("short.BTG"), square_.left(100));
  QByteArray light = square_;
  // Replaces the low byte of a little-endian 100, so the field reads 50 and the length stays
  // right.
  light[300] = 50;  // LightR
  WriteWholeFile(Path("light.BTG"), light);

  const CliRun run = Cli({"inspect", "corner.BTG", "missing.BTG", "short.BTG", "light.BTG", "square.BTG"});

  EXPECT_EQ(run.exit_code, 1);
  QStringList errors = run.ErrorLines();
  // The reason for the missing file is the system's own, in its words.
  ASSERT_EQ(errors.size(), 4);
  // The prefix "skyloom-cli: missing.BTG: " is 26 characters long, so a longer line means that
  // some reason follows it. The line is then taken out, as its wording depends on the system, and
  // the rest can be compared exactly.
  EXPECT_TRUE(errors[1].startsWith("skyloom-cli: missing.BTG: ") && errors[1].size() > 26) << errors[1].toStdString();
  errors.removeAt(1);
  EXPECT_EQ(errors,
            QStringList({"skyloom-cli: corner.BTG: Offset 272, V2 of polygon 1: holds 4, not one of the file's "
                         "vertices 0 to 3",
                         "skyloom-cli: short.BTG: Offset 100, Y of vertex 0: the file ends here, after 100 bytes, but "
                         "its 4 vertices and 2 polygons need 332 bytes",
                         "skyloom-cli: light.BTG: Offset 300, LightR: holds 50; Skyloom writes 100"}));
  // A file whose records are all in place is still summarised, and says what is wrong.
  const QString out = QString::fromUtf8(run.out);
  // Starting with light.BTG shows that the files before it printed no summary.
  EXPECT_TRUE(out.startsWith("light.BTG: not valid\n")) << out.toStdString();
  EXPECT_TRUE(out.contains("  result    Offset 300, LightR: holds 50; Skyloom writes 100\n  made by Create Background: "
                           "no (it has 4 vertices; Create Background makes 1332)\nsquare.BTG: valid\n"))
      << out.toStdString();
}

// The counts are checked before the length: this file stops after 64 bytes, which is also too
// short, yet the message must be about the count. A reader that trusted the count would first
// reckon with 2147483647 records of 40 bytes.
TEST_F(InspectTest, HostileCountsAreRefusedFromTheHeaderAlone) {
  QByteArray hostile = square_.left(64);
  // The four bytes are little-endian, so FF FF FF 7F reads as 0x7FFFFFFF, the largest signed
  // 32-bit value.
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

// RunCli is called directly because Cli() passes no input. The cut at 300 lies exactly where
// LightR begins, 24 bytes into the trailer, so the field named is the first one wholly absent.
// Both the error and the summary call the input "standard input" instead of "-".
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

// Ties the two commands together: what convert writes must pass every check that inspect makes of
// a mesh's origin, including which triangles the picture's black parts leave out.
TEST_F(InspectTest, ConvertedPictureIsMadeByCreateBackground) {
  SavePicture(PartlyBlackPicture(120, 90), Path("sky.png"), "png");
  ASSERT_EQ(Cli({"convert", "sky.png", "-o", "sky.BTG"}).exit_code, 0);
  const CliRun run = Cli({"inspect", "sky.BTG"});
  EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.endsWith("  result    every byte is as Skyloom writes it\n  made by Create Background: yes\n"))
      << run.out.toStdString();
}

// Files that are valid, written byte for byte as Skyloom writes their meshes, but hold meshes
// that no picture gives.
struct OriginCase {
  std::string name;
  // It runs after the grid has been triangulated, so a case that changes colours must triangulate
  // again itself if the polygons are to match them.
  std::function<void(mesh::MeshStore&)> change;  // applied to a mesh Create Background makes
  std::string expected;                          // the line's answer
};
SKYLOOM_PRINT_CASE_BY_NAME(OriginCase)

class MadeByCreateBackground : public InspectTest, public ::testing::WithParamInterface<OriginCase> {};

// Builds the full mesh, applies the case's change, writes the file and reads the answer from
// inspect. The exit code stays 0 and the file stays valid whatever the answer, since a foreign
// origin is no error.
TEST_P(MadeByCreateBackground, SaysWhyNot) {
  auto store = FullMesh();
  // TriangulateGrid fills the polygon table and returns how many triangles it kept, which has to
  // be stored by hand. The 1332 vertices fit the 16-bit argument.
  store->PolygonCount = mesh::TriangulateGrid(*store, static_cast<std::int16_t>(store->VertexCount));
  GetParam().change(*store);
  WriteWholeFile(Path("made.BTG"), ToByteArray(BackgroundBytes(*store)));
  const CliRun run = Cli({"inspect", "made.BTG"});
  EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
  const QString out = QString::fromUtf8(run.out);
  EXPECT_TRUE(out.startsWith("made.BTG: valid\n")) << out.toStdString();
  // The output ends in a newline, so the last section is empty and the one before it is the final
  // line.
  EXPECT_EQ(out.section(u'\n', -2, -2).toStdString(), "  made by Create Background: " + GetParam().expected);
}

// The grid has 36 x 37 = 1332 vertices, 18 apart in X and 13 in Y, and 35 x 36 cells of two
// triangles, 2520 in all. Vertex 37 is therefore row 1, column 1, at X 18, Y 13. The first cell
// gives (0, 1, 36) and then (36, 1, 37), the order that the expected reasons rely on.
// TriangleLeftOut drops the last triangle, so all the others still match and only the count gives
// it away.
INSTANTIATE_TEST_SUITE_P(
    Meshes, MadeByCreateBackground,
    ::testing::Values(
        OriginCase{"AsTheProgramMakesIt", [](mesh::MeshStore&) {}, "yes"},
        OriginCase{"ManyIdenticalPolygons",
                   [](mesh::MeshStore& store) {
                     store.PolygonCount = 100001;
                     // Polygon 0 is right by chance, as (0, 1, 36) is the grid's first triangle,
                     // so the first mismatch is polygon 1. The answer names that polygon although
                     // the count, 100001 instead of 2520, is wrong too.
                     for (std::int32_t j = 0; j < store.PolygonCount; ++j) store.PolygonTable[j] = {0, 1, 36};
                   },
                   "no (polygon 1 (0, 1, 36) is not the next of the grid's triangles with a non-black corner, "
                   "(36, 1, 37))"},
        OriginCase{"VertexOffItsGridPlace", [](mesh::MeshStore& store) { store.VertexTable[37].Y = 14; },
                   "no (vertex 37 is at X 18, Y 14; Create Background puts it at X 18, Y 13)"},
        OriginCase{"ColourThatSamplingMakesBlack", [](mesh::MeshStore& store) { store.VertexTable[5].G = 3; },
                   "no (G of vertex 5 is 3; Create Background makes values below 4 0)"},
        OriginCase{"TriangleWithThreeBlackCorners",
                   [](mesh::MeshStore& store) {
                     for (std::int32_t v : {0, 1, 36}) store.VertexTable[v].R = store.VertexTable[v].G = store.VertexTable[v].B = 0;
                     // Triangulating again keeps the polygon count in step with the new black
                     // vertices, so that the triangle put into place 0 below is what the answer
                     // must name.
                     store.PolygonCount = mesh::TriangulateGrid(store, 1332);
                     store.PolygonTable[0] = {0, 1, 36};
                   },
                   "no (polygon 0 (0, 1, 36) has three black corners; Create Background leaves such triangles out)"},
        OriginCase{"TriangleLeftOut", [](mesh::MeshStore& store) { --store.PolygonCount; },
                   "no (it has 2519 polygons; for these vertex colours Create Background keeps 2520)"},
        OriginCase{"TrianglesInAnotherOrder",
                   [](mesh::MeshStore& store) {
                     std::swap(store.PolygonTable[0], store.PolygonTable[1]);
                   },
                   "no (polygon 0 (36, 1, 37) is not the next of the grid's triangles with a non-black corner, "
                   "(0, 1, 36))"},
        OriginCase{"TooFewVertices", [](mesh::MeshStore& store) { FillSquareMesh(store); },
                   "no (it has 4 vertices; Create Background makes 1332)"}),
    testing::CaseName());

// Even a file that cannot be read gets its object, so a caller can match objects to arguments by
// position. A damaged file carries a "problem" with offset and field; a missing one has only an
// "error" text.
TEST_F(InspectTest, JsonIsOneObjectPerFile) {
  WriteWholeFile(Path("short.BTG"), square_.left(100));
  const CliRun run = Cli({"inspect", "--json", "empty.BTG", "square.BTG", "short.BTG", "missing.BTG"});
  EXPECT_EQ(run.exit_code, 1);
  const QList<QByteArray> lines = run.out.split('\n');
  // Four lines that each end in a newline split into five pieces, the last one empty.
  ASSERT_EQ(lines.size(), 5) << run.out.toStdString();
  EXPECT_TRUE(lines[4].isEmpty());
  std::vector<QJsonObject> objects;
  for (int k = 0; k < 4; ++k) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(lines[k], &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << lines[k].toStdString();
    ASSERT_TRUE(document.isObject());
    objects.push_back(document.object());
  }

  EXPECT_EQ(objects[0]["file"].toString(), "empty.BTG");
  EXPECT_TRUE(objects[0]["valid"].toBool());
  EXPECT_EQ(objects[0]["length"].toInt(), 140);
  EXPECT_TRUE(objects[0]["made_by_create_background"].toBool());
  EXPECT_FALSE(objects[0].contains("problem"));

  const QJsonObject& square = objects[1];
  EXPECT_TRUE(square["valid"].toBool());
  EXPECT_EQ(square["length"].toInt(), 332);
  EXPECT_EQ(square["vertices"].toObject()["count"].toInt(), 4);
  // Ranges are given as arrays of the least and the greatest value, also when the two are equal,
  // as for "br" below.
  EXPECT_EQ(square["vertices"].toObject()["x"].toArray(), QJsonArray({0, 20}));
  EXPECT_EQ(square["vertices"].toObject()["br"].toArray(), QJsonArray({255, 255}));
  EXPECT_EQ(square["polygons"].toObject()["count"].toInt(), 2);
  EXPECT_EQ(square["polygons"].toObject()["corners"].toArray(), QJsonArray({0, 3}));
  EXPECT_EQ(square["header"].toObject()["Vertices"].toInt(), 4);
  EXPECT_EQ(square["header"].toObject()["Zoom"].toDouble(), 0.5);
  EXPECT_EQ(square["header"].toObject()["at 28"].toInt(), 635);
  EXPECT_EQ(square["trailer"].toObject()["BackAL"].toInt(), 100);
  EXPECT_FALSE(square["made_by_create_background"].toBool());
  EXPECT_EQ(square["not_made_by_create_background_because"].toString(),
            "it has 4 vertices; Create Background makes 1332");

  EXPECT_EQ(objects[2]["file"].toString(), "short.BTG");
  EXPECT_FALSE(objects[2]["valid"].toBool());
  EXPECT_EQ(objects[2]["problem"].toObject()["offset"].toInt(), 100);
  EXPECT_EQ(objects[2]["problem"].toObject()["field"].toString(), "Y of vertex 0");
  EXPECT_FALSE(objects[2].contains("vertices"));

  EXPECT_EQ(objects[3]["file"].toString(), "missing.BTG");
  EXPECT_FALSE(objects[3]["valid"].toBool());
  EXPECT_FALSE(objects[3]["error"].toString().trimmed().isEmpty());
}

// JSON has no infinities and no NaN; such a field is given as the text inspect shows for it.
TEST_F(InspectTest, JsonGivesAValueItCannotHoldAsItsText) {
  QByteArray odd = square_;
  // Zoom is a 4-byte float and the two lights are 8-byte doubles, all little-endian. Each
  // replacement is as long as what it replaces, so the fields after it keep their offsets.
  odd.replace(24, 4, QByteArray::fromHex("000080ff"));                // Zoom: -inf
  odd.replace(276 + 8, 8, QByteArray::fromHex("000000000000f87f"));   // LightX: NaN
  odd.replace(276 + 16, 8, QByteArray::fromHex("000000000000f07f"));  // LightY: +inf
  WriteWholeFile(Path("odd.BTG"), odd);

  const CliRun run = Cli({"inspect", "--json", "odd.BTG"});

  const QJsonObject object = QJsonDocument::fromJson(run.out).object();
  // Text that does not parse gives an empty object, so this stops the test with the raw output
  // shown.
  ASSERT_FALSE(object.isEmpty()) << run.out.toStdString();
  EXPECT_EQ(object["header"].toObject()["Zoom"], QJsonValue("-inf"));
  EXPECT_EQ(object["trailer"].toObject()["LightX"], QJsonValue("nan"));
  EXPECT_EQ(object["trailer"].toObject()["LightY"], QJsonValue("inf"));
  // A QJsonValue compares by type as well as value, so this also shows that an ordinary field
  // beside the odd ones is still a number, not text.
  EXPECT_EQ(object["trailer"].toObject()["LightR"], QJsonValue(100));
}

// The dot is the test's own folder, which exists, so the refusal is about its kind and not about a
// missing file.
TEST_F(InspectTest, FolderIsNoBackgroundFile) {
  const CliRun run = Cli({"inspect", "."});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.ErrorLines(), QStringList({"skyloom-cli: .: It is a folder, not a background file"}));
}

// The trace that convert writes while saving and the one that inspect derives from the saved file
// must agree byte for byte, so inspect may print nothing else around it.
TEST_F(InspectTest, TraceIsTheProgramsFileTraceOfTheSameSave) {
  SavePicture(PartlyBlackPicture(120, 90), Path("sky.png"), "png");
  ASSERT_EQ(Cli({"convert", "sky.png", "-o", "sky.BTG", "--trace-file", "saved.txt"}).exit_code, 0);

  const CliRun run = Cli({"inspect", "--trace", "sky.BTG"});

  EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
  EXPECT_EQ(run.out, ReadWholeFile(Path("saved.txt")));
}

// With no vertices and no polygons, what remains is 13 lines up to SEEK, 6 for the light and 4 for
// the background. The option comes after the file name here, so both orders must work.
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
