/*
 * Takes one picture through the main window and through skyloom-cli and requires the same
 * background file and the same two traces from both. Each case writes its picture into a temporary
 * folder; the window then loads, converts and saves it, driven through its menu actions, and a
 * single convert run does the same work from the command line. Results are compared with each
 * other and not with stored ones, so lossy formats and system fonts do no harm. The mesh store
 * given to the window also supplies the triangle count, from which the file's size is checked.
 */
#include <QAction>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "mesh/mesh_store.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/test_files.h"
#include "tests/picture/fixtures/picture_fixtures.h"
#include "tests/picture/formats/png/png_fixtures.h"
#include "tests/support/app_fakes.h"
#include "tests/support/case_name.h"
#include "tests/support/format_encoders.h"
#include "tests/support/heif_grid_writer.h"

namespace skyloom::testing {
namespace {

// One picture to compare: `write` makes the file at the path it is given, which ends in
// `file_name`. The suffix need not match the content, as the PNG named really-a-png.gif shows.
struct PictureCase {
  std::string name;
  QString file_name;
  std::function<void(const QString& path)> write;
  // Whether the picture must leave holes in the mesh. The test checks it in both directions, so a
  // case with the wrong value fails even when the two programs agree.
  bool has_black_areas = false;
};
SKYLOOM_PRINT_CASE_BY_NAME(PictureCase)

// The desktop program and skyloom-cli, each given the same picture: Load Image, Create
// Background and Save Background in the main window, answered by a scripted file dialog, and
// one convert. The files and both traces must be the same, byte for byte. The window makes the whole area
// picture, where a stretching convert makes only the rows it samples, so the rows are tested here for
// every path a picture takes to the area: grown, shrunk, decoded at a reduced scale, streamed, turned,
// mirrored, transparent, and of the area's own size.
class SameAsTheProgram : public ::testing::TestWithParam<PictureCase> {
 protected:
  // Runs once, before the first window exists. In test mode QStandardPaths answers with folders
  // set apart for tests, so that what is looked up through it does not touch the user's own
  // settings.
  static void SetUpTestSuite() { QStandardPaths::setTestModeEnabled(true); }

  // Finds the action by its object name and triggers it, as a click on the menu item would. A
  // missing item ends this helper alone: the failure is recorded, but the test that called it
  // carries on.
  void Run(app::MainWindow& window, const char* item) {
    QAction* action = window.findChild<QAction*>(QString::fromLatin1(item));
    ASSERT_NE(action, nullptr) << item;
    action->trigger();
  }

  QTemporaryDir folder_;
};

// The window goes first and its errors are checked before the command runs, since a failed load or
// save would leave no file worth comparing. The command gets the same picture file, so both decode
// identical bytes.
TEST_P(SameAsTheProgram, ConvertWritesTheFileAndTracesTheProgramSaves) {
  const QString picture = folder_.filePath(GetParam().file_name);
  GetParam().write(picture);
  const QString saved_by_program = folder_.filePath("program.BTG");

  auto store = std::make_unique<mesh::MeshStore>();
  app::MainWindow window(*store);
  // The answers stand in the order in which the window asks: the picture to load, then the name to
  // save under. Changing the order of the menu steps below means changing this list too.
  ScriptedChooser chooser({picture, saved_by_program});
  RecordedMessages messages;
  window.dlgCommonDialog().SetChooser(&chooser);
  window.SetUserMessages(&messages);
  // The object names do not tell what the items do: mnuFileClose is Load Image and mnuEditUndo is
  // Create Background. Each step works on the result of the one before, so the order is fixed.
  Run(window, "mnuFileClose");
  Run(window, "mnuEditUndo");
  Run(window, "mnuFileSave");
  ASSERT_TRUE(messages.errors.isEmpty()) << messages.errors.join(u'\n').toStdString();

  const CliRun run = RunCli({"convert", picture, "-o", folder_.filePath("cli.BTG"), "--trace-samples",
                             folder_.filePath("samples.txt"), "--trace-file", folder_.filePath("file.txt")});
  ASSERT_EQ(run.exit_code, 0) << run.err.toStdString();

  const QByteArray program_file = ReadWholeFile(saved_by_program);
  EXPECT_EQ(ReadWholeFile(folder_.filePath("cli.BTG")), program_file);
  // The window keeps its traces in memory while the command writes them to files, so the joined
  // text is compared with the file's bytes.
  EXPECT_EQ(ReadWholeFile(folder_.filePath("samples.txt")).toStdString(), window.SamplingTrace().JoinedText());
  EXPECT_EQ(ReadWholeFile(folder_.filePath("file.txt")).toStdString(), window.FileTrace().JoinedText());
  // Black areas leave holes: fewer than the 2520 triangles of the whole grid.
  EXPECT_EQ(store->PolygonCount < 2520, GetParam().has_black_areas) << store->PolygonCount;
  // Only the triangle count changes the size: 140 + 40 * 1332 = 53420 bytes are fixed and each
  // triangle adds 16. The whole grid gives 53420 + 16 * 2520 = 93740 bytes; with 20 triangles
  // missing it would be 93420.
  EXPECT_EQ(program_file.size(), 140 + 40 * 1332 + 16 * store->PolygonCount);
}

void SaveAs(const QImage& image, const char* format, const QString& path, int quality = -1) {
  SavePicture(image, path, format, quality);
}

// A JPEG of `image` whose EXIF orientation says how to turn it upright.
void SaveTurnedJpeg(const QImage& image, int orientation, const QString& path) {
  // The pixels are encoded as given and the turn is merely recorded beside them, so the picture
  // comes out upright only if the reader applies the orientation.
  WriteWholeFile(path, WithExifOrientation(Encode(image, "jpeg", 90), orientation, false));
}

// A PNG of `image` (which the streamed decoder reads) with an eXIf chunk recording `orientation`.
void SaveTurnedPng(const QImage& image, int orientation, const QString& path) {
  WriteWholeFile(path, WithChunk(Encode(image, "png"), "eXIf", ExifBlock(orientation, false), "IDAT"));
}

// The EXIF orientations 2 to 8 all occur here, shared between JPEG and PNG, with 6 in both. Values
// from 5 up swap width and height: the 700 x 900 JPEG with orientation 6 is handled as 900 x 700,
// and the 48 x 64 PNG with 5 as 64 x 48. The turned pictures of these two formats are partly
// black, so the triangles left out depend on where the dark areas end up.
INSTANTIATE_TEST_SUITE_P(
    Pictures, SameAsTheProgram,
    ::testing::Values(
        PictureCase{"SmallPngEnlarged", "small.png", [](const QString& p) { SaveAs(WavesPicture(320, 240), "png", p); }},
        PictureCase{"TinyPngEnlargedTenTimes", "tiny.png",
                    [](const QString& p) { SaveAs(WavesPicture(64, 48), "png", p); }},
        PictureCase{"ExactSizePng", "exact.png", [](const QString& p) { SaveAs(WavesPicture(640, 480), "png", p); }},
        PictureCase{"ExactSizeJpeg", "exact.jpg", [](const QString& p) { SaveAs(WavesPicture(640, 480), "jpg", p, 90); }},
        PictureCase{"InterlacedPng", "interlaced.png",
                    [](const QString& p) { WriteWholeFile(p, EncodeInterlacedPng(WavesPicture(700, 500))); }},
        PictureCase{"PalettePng", "palette.png",
                    [](const QString& p) {
                      // The conversion to Indexed8 makes Qt write a PNG with a palette, which
                      // stores an index for each pixel in place of a colour.
                      SaveAs(PartlyBlackPicture(300, 200).convertToFormat(QImage::Format_Indexed8), "png", p);
                    },
                    true},
        PictureCase{"JpegTurnedAQuarter", "quarter.jpg",
                    [](const QString& p) { SaveTurnedJpeg(PartlyBlackPicture(700, 900), 6, p); }, true},
        PictureCase{"JpegTurnedHalfRound", "half.jpg",
                    [](const QString& p) { SaveTurnedJpeg(PartlyBlackPicture(900, 700), 3, p); }, true},
        PictureCase{"LargeJpegMirroredLeftToRight", "mirrored.jpg",
                    [](const QString& p) { SaveTurnedJpeg(PartlyBlackPicture(2600, 1950), 2, p); }, true},
        PictureCase{"PngMirroredTopToBottom", "flipped.png",
                    [](const QString& p) { SaveTurnedPng(PartlyBlackPicture(500, 400), 4, p); }, true},
        PictureCase{"TinyPngTransposed", "transposed.png",
                    [](const QString& p) { SaveTurnedPng(PartlyBlackPicture(48, 64), 5, p); }, true},
        PictureCase{"PngTurnedAQuarter", "quarter.png",
                    [](const QString& p) { SaveTurnedPng(PartlyBlackPicture(500, 700), 6, p); }, true},
        PictureCase{"PngTransversed", "transversed.png",
                    [](const QString& p) { SaveTurnedPng(PartlyBlackPicture(300, 400), 7, p); }, true},
        PictureCase{"PngTurnedAQuarterBack", "back.png",
                    [](const QString& p) { SaveTurnedPng(PartlyBlackPicture(900, 1300), 8, p); }, true},
        PictureCase{"OddSizedPpm", "odd.ppm", [](const QString& p) { SaveAs(WavesPicture(17, 13), "ppm", p); }},
        PictureCase{"ExactSizeBmp", "exact.bmp", [](const QString& p) { SaveAs(WavesPicture(640, 480), "bmp", p); }},
        PictureCase{"SquareJpegSqueezed", "square.jpg",
                    [](const QString& p) { SaveAs(WavesPicture(1000, 1000), "jpg", p, 90); }},
        // Large enough to be decoded at a reduced scale.
        PictureCase{"LargeJpeg", "large.jpeg", [](const QString& p) { SaveAs(WavesPicture(2600, 1950), "jpg", p, 85); }},
        PictureCase{"BlackAreasInAPng", "black.png",
                    [](const QString& p) { SaveAs(PartlyBlackPicture(800, 600), "png", p); }, true},
        PictureCase{"BlackAreasInAJpeg", "black.jpg",
                    [](const QString& p) { SaveAs(PartlyBlackPicture(1280, 960), "jpg", p, 95); }, true},
        PictureCase{"TransparentPngOverBlack", "clear.png",
                    [](const QString& p) { SaveAs(TranslucentPicture(400, 300), "png", p); }, true},
        PictureCase{"PictureNamedLikeAnother", "really-a-png.gif",
                    [](const QString& p) { SaveAs(WavesPicture(300, 200), "png", p); }},
        PictureCase{"TranslucentHeic", "phone.heic",
                    [](const QString& p) {
                      // The expected holes come from the transparent parts, which count as black
                      // once the picture is laid over black.
                      WriteWholeFile(p, EncodeHeif(TranslucentPicture(400, 300), HeifCodec::kHevc, Compression::kLossy));
                    },
                    true},
        // A phone's picture: HEVC tiles in a grid, decoded a tile row at a time, turned a quarter.
        PictureCase{"TurnedGridHeic", "grid.heic",
                    [](const QString& p) {
                      // 700 x 500 is no multiple of the tile size: it takes 6 x 4 tiles of 128,
                      // which cover 768 x 512, so the last column and the last row reach past the
                      // picture and have to be cut. The quarter turn then makes it 500 x 700.
                      WriteWholeFile(p, EncodeHeifGrid(WavesPicture(700, 500), QSize(128, 128), HeifCodec::kHevc,
                                                       Compression::kLossy, 85, {IrotBox(3)}));
                    }},
        PictureCase{"TurnedAvif", "web.avif",
                    [](const QString& p) {
                      WriteWholeFile(p, EncodeHeif(WavesPicture(300, 400), HeifCodec::kAv1, Compression::kLossy, 6));
                    }},
        PictureCase{"TranslucentJxl", "web.jxl",
                    [](const QString& p) { WriteWholeFile(p, EncodeJxl(TranslucentPicture(700, 500), Compression::kLossy)); },
                    true},
        PictureCase{"SvgDrawing", "drawing.svg",
                    [](const QString& p) {
                      // The drawing has a viewBox but no size in pixels, so the reader chooses the
                      // scale. The circle is blended with the rectangle behind it: its red is 0.6
                      // * 224 + 0.4 * 64 = 160.
                      WriteWholeFile(p, "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 8 6'>"
                                        "<rect width='8' height='6' fill='#406080'/><circle cx='4' cy='3' r='2' "
                                        "fill='#E0A040' fill-opacity='0.6'/></svg>");
                    }},
        // Text laid out with the system's fonts, over a radial gradient, coloured by a style sheet.
        PictureCase{"SvgWithText", "sign.svg",
                    [](const QString& p) {
                      // The fonts found differ between machines, and the pixels with them. The
                      // comparison still holds, because both programs run on the same machine.
                      WriteWholeFile(p, "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 40 30'>"
                                        "<style>text { fill: #FFD020 }</style><radialGradient id='g'>"
                                        "<stop stop-color='#406080'/><stop offset='1' stop-color='#102030'/>"
                                        "</radialGradient><rect width='40' height='30' fill='url(#g)'/>"
                                        "<text x='2' y='20' font-size='12' font-family='sans-serif'>Skyloom</text>"
                                        "</svg>");
                    }},
        PictureCase{"CameraDngWithPreview", "camera.dng",
                    [](const QString& p) {
                      // Both pictures put into this file are partly black, in different sizes, so
                      // holes are expected whichever of them is read.
                      WriteWholeFile(p, MakeDng(PartlyBlackPicture(200, 150), 8, PartlyBlackPicture(800, 600)));
                    },
                    true},
        PictureCase{"CameraDngDeveloped", "sensor.dng",
                    [](const QString& p) { WriteWholeFile(p, MakeDng(WavesPicture(320, 240), 3)); }}),
    testing::CaseName());

}  // namespace
}  // namespace skyloom::testing
