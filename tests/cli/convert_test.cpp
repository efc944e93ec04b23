/*
 * Drives the built skyloom-cli as a process of its own and judges it from outside, by its exit
 * status, its two output streams and the files it leaves. The conversion tests first put pictures
 * into a fresh temporary folder, then run the program inside it with relative names, and at the
 * end list the outputs or read them back with the background reader. The status is 0 when nothing
 * failed, 1 when a picture or a trace failed and 2 for a command line that is refused before
 * anything is written. One test calls the converter class directly instead, to reach the moment of
 * saving past the check that comes before it. Wrong usage, help and version need no conversion, so
 * they call the runner without the shared fixture.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "btg/byte_source.h"
#include "btg/reader.h"
#include "cli/picture_conversion.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/test_files.h"
#include "tests/support/case_name.h"
#include "tests/support/format_encoders.h"

namespace skyloom::testing {
namespace {

// A folder of its own per test, where skyloom-cli runs.
class ConvertTest : public ::testing::Test {
 protected:
  // Gives the test process the full path of a file that the program knows by its relative name.
  // The test's own current folder is a different one, so a bare name would miss the file here. The
  // file need not exist.
  QString Path(const QString& name) const { return folder_.filePath(name); }

  // Makes the parents on the way too, so "photos/2023/june" gives three folders, and succeeds when
  // they are already there. A failed ASSERT in a helper leaves only the helper: the test is marked
  // as failed but goes on.
  void MakeFolder(const QString& name) const { ASSERT_TRUE(QDir(folder_.path()).mkpath(name)); }

  // The format is passed apart from the name, so keep the two in agreement when adding a picture.
  void Picture(const QString& name, const char* format) const { SavePicture(WavesPicture(97, 61), Path(name), format); }

  // Running inside the test folder lets arguments be relative. Messages repeat the names as they
  // were given, so the tests can compare whole lines without knowing the temporary path.
  CliRun Cli(const QStringList& arguments, const QByteArray& input = {}) const {
    return RunCli(arguments, folder_.path(), input);
  }

  // Every file under the test folder whose name ends in .BTG, relative to it, sorted.
  QStringList Outputs() const {
    QStringList found;
    // The Hidden flag also makes the walk enter hidden folders. Without it, an output wrongly made
    // from a picture in .cache would go unseen, and the folder test would pass all the same.
    QDirIterator walk(folder_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
      const QString path = walk.next();
      // The comparison is case-sensitive: an output that ended in .btg would not be listed, and
      // the test expecting it would fail.
      if (path.endsWith(QLatin1String(".BTG"))) found.append(QDir(folder_.path()).relativeFilePath(path));
    }
    // The walk has no fixed order, so sorting is what makes exact list comparisons possible.
    // Expected lists must be in the same order, with digits before letters: out/2023/hill.BTG
    // comes before out/top.BTG.
    found.sort();
    return found;
  }

  // The span only points into the array, which therefore has to live until the reading is over;
  // the reference parameter sees to that, even for a temporary passed by the caller.
  static bool IsValidBackground(const QByteArray& bytes) {
    btg::SpanSource source(std::as_bytes(std::span(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
    return btg::ReadBackground(source).Valid();
  }

  // Removed with all it holds when the fixture is destroyed. Googletest builds a new fixture for
  // each test, so no output of one test can be found by another.
  QTemporaryDir folder_;
};

// A 320 by 180 picture is wider than the area, so padding leaves bars above and below. Doubled in
// size it is 640 by 360, and centred in 480 rows it leaves (480 - 360) / 2 = 60 rows for each bar.
TEST_F(ConvertTest, PaddedWidePictureLeavesHolesWhereItsBarsAre) {
  SavePicture(WavesPicture(320, 180), Path("wide.png"), "png");
  ASSERT_EQ(Cli({"convert", "wide.png", "-o", "plain.BTG"}).exit_code, 0);
  ASSERT_EQ(Cli({"convert", "wide.png", "-o", "stretched.BTG", "--fit", "stretch"}).exit_code, 0);
  ASSERT_EQ(Cli({"convert", "wide.png", "-o", "cropped.BTG", "--fit", "crop"}).exit_code, 0);
  const CliRun run = Cli({"convert", "wide.png", "-o", "padded.BTG", "--fit=pad"});
  ASSERT_EQ(run.exit_code, 0) << run.err.toStdString();

  // Equal bytes show that stretch is the default fit. The crop must differ from it, or the option
  // could be ignored without a test noticing.
  EXPECT_EQ(ReadWholeFile(Path("stretched.BTG")), ReadWholeFile(Path("plain.BTG")));
  EXPECT_NE(ReadWholeFile(Path("cropped.BTG")), ReadWholeFile(Path("plain.BTG")));
  const QByteArray padded = ReadWholeFile(Path("padded.BTG"));
  // The array has a name of its own because the source reads through a span into it; a temporary
  // would be gone before the next line.
  btg::SpanSource source(std::as_bytes(std::span(padded.constData(), static_cast<std::size_t>(padded.size()))));
  const btg::ReadResult read = btg::ReadBackground(source);
  // Has to stop the test on failure, since the loops below use the file inside the result.
  ASSERT_TRUE(read.Valid());
  // The picture covers rows 60 to 419 of the area; a vertex samples pixel (X + 5, Y + 5).
  for (const btg::BtgVertex& vertex : read.file->vertices) {
    const double row = vertex.Y + 5;
    const bool black = vertex.R == 0 && vertex.G == 0 && vertex.B == 0;
    // The two rows on the picture's side of each edge, 60 to 61 and 418 to 419, are left unjudged,
    // as scaling may mix bar and picture there.
    if (row < 60 || row >= 420) {
      EXPECT_TRUE(black) << "vertex at " << vertex.X << ", " << vertex.Y;
    } else if (row >= 62 && row < 418) {
      EXPECT_FALSE(black) << "vertex at " << vertex.X << ", " << vertex.Y;
    }
  }
  // Sample rows are 13 apart: row 57 is the bar's last, so a triangle with a corner above it lies
  // wholly in the bar and is dropped.
  for (const btg::BtgPolygon& polygon : read.file->polygons) {
    // Stepping by 13, the sample rows near the edge are 44, 57 and 70. A triangle from 44 reaches
    // no lower than 57, still in the bar, while one from 57 to 70 reaches the picture and must
    // stay. Hence the limit of 57 and not 60.
    for (std::int32_t corner : {polygon.V0, polygon.V1, polygon.V2}) {
      EXPECT_GE(read.file->vertices[static_cast<std::size_t>(corner)].Y + 5, 57) << "a triangle lies in the top bar";
    }
  }
}

// The picture is upright here, so the crop takes away rows, where the wide picture of the test
// before loses columns. Equal bytes show that the fit is applied in the same way when the picture
// comes through a pipe.
TEST_F(ConvertTest, CropFromStandardInputIsTheCropOfTheFile) {
  SavePicture(WavesPicture(90, 120), Path("tall.jpg"), "jpg");
  ASSERT_EQ(Cli({"convert", "tall.jpg", "-o", "file.BTG", "--fit", "crop"}).exit_code, 0);
  const CliRun run = Cli({"convert", "-", "-o", "-", "--fit", "crop"}, ReadWholeFile(Path("tall.jpg")));
  ASSERT_EQ(run.exit_code, 0) << run.err.toStdString();
  EXPECT_EQ(run.out, ReadWholeFile(Path("file.BTG")));
}

TEST_F(ConvertTest, BadPictureAmongGoodOnesIsReportedAndTheOthersAreWritten) {
  Picture("first.png", "png");
  Picture("second.jpg", "jpg");
  Picture("third.bmp", "bmp");
  // Starts with the bytes that open a JPEG file, so it can be recognised as one and fail only on
  // decoding. The space after \xE0 also ends the hex escape.
  WriteWholeFile(Path("broken.jpg"), QByteArray("\xFF\xD8\xFF\xE0 not really a JPEG"));

  const CliRun run = Cli({"convert", "first.png", "broken.jpg", "second.jpg", "third.bmp", "-j", "3"});

  // One failure is enough for status 1, even though the other three pictures are written.
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(Outputs(), QStringList({"first.BTG", "second.BTG", "third.BTG"}));
  for (const QString& output : Outputs()) {
    const QByteArray bytes = ReadWholeFile(Path(output));
    EXPECT_EQ(bytes.size(), 93740) << output.toStdString();
    EXPECT_TRUE(IsValidBackground(bytes)) << output.toStdString();
  }
  // One line for the failure and one for the summary. Only the start of the first is fixed,
  // because the reason after it comes from the decoding.
  const QStringList lines = run.ErrorLines();
  ASSERT_EQ(lines.size(), 2) << run.err.toStdString();
  EXPECT_TRUE(lines[0].startsWith("skyloom-cli: broken.jpg: ")) << lines[0].toStdString();
  EXPECT_EQ(lines[1], "Converted 3 of 4 pictures; 1 failed");
  EXPECT_TRUE(run.out.isEmpty());
}

TEST_F(ConvertTest, AllConvertedEndsWithStatusZeroAndASummary) {
  Picture("only.png", "png");
  const CliRun run = Cli({"convert", "only.png"});
  EXPECT_EQ(run.exit_code, 0);
  // With nothing failed or skipped the summary has the short form, without "of", and the singular
  // for one picture.
  EXPECT_EQ(run.ErrorLines(), QStringList({"Converted 1 picture"}));
  EXPECT_EQ(Outputs(), QStringList({"only.BTG"}));
}

TEST_F(ConvertTest, NoClobberKeepsAnExistingOutputAndCountsItApart) {
  Picture("old.png", "png");
  Picture("new.png", "png");
  // The text is no valid background, so it shows both ways: unchanged bytes prove that the file
  // was kept, and a valid background later proves that it was replaced.
  WriteWholeFile(Path("old.BTG"), QByteArray("kept as it was"));
  const CliRun run = Cli({"convert", "old.png", "new.png", "--no-clobber"});
  // A skipped picture is not a failure, so the status stays 0 although only one of the two was
  // converted.
  EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
  EXPECT_EQ(run.ErrorLines(),
            QStringList({"skyloom-cli: old.png: Skipped: old.BTG exists", "Converted 1 of 2 pictures; 1 skipped"}));
  EXPECT_EQ(ReadWholeFile(Path("old.BTG")), QByteArray("kept as it was"));
  EXPECT_TRUE(IsValidBackground(ReadWholeFile(Path("new.BTG"))));
  // Without -n the output is replaced.
  ASSERT_EQ(Cli({"convert", "old.png"}).exit_code, 0);
  EXPECT_TRUE(IsValidBackground(ReadWholeFile(Path("old.BTG"))));
}

// With -n a picture whose output is there is not even read: a garbage file is skipped as quietly as
// a good picture, and neither output is touched.
TEST_F(ConvertTest, NoClobberReadsNoPictureWhoseOutputExists) {
  Picture("good.png", "png");
  WriteWholeFile(Path("garbage.png"), QByteArray("not a picture at all"));
  WriteWholeFile(Path("good.BTG"), QByteArray("the good one's output"));
  WriteWholeFile(Path("garbage.BTG"), QByteArray("the garbage one's output"));

  // The expected lines below are compared in order, and with -j 1 there is no second worker that
  // could report first.
  const CliRun run = Cli({"convert", "-n", "-j", "1", "good.png", "garbage.png"});

  // This is the proof that garbage.png was not read: decoding it would have failed and given
  // status 1.
  EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
  EXPECT_EQ(run.ErrorLines(), QStringList({"skyloom-cli: good.png: Skipped: good.BTG exists",
                                           "skyloom-cli: garbage.png: Skipped: garbage.BTG exists",
                                           "Converted 0 of 2 pictures; 2 skipped"}));
  EXPECT_EQ(ReadWholeFile(Path("good.BTG")), QByteArray("the good one's output"));
  EXPECT_EQ(ReadWholeFile(Path("garbage.BTG")), QByteArray("the garbage one's output"));
}

// With -n the save itself keeps an output that exists when the new file is to take its name, as
// one does that appears after the check before converting; without -n it is replaced.
TEST_F(ConvertTest, KeepingConverterLeavesAnOutputThatExistsWhenItSaves) {
  Picture("picture.png", "png");
  WriteWholeFile(Path("picture.BTG"), QByteArray("written meanwhile"));
  const cli::ConvertJob job{Path("picture.png"), Path("picture.BTG")};

  // Calling the converter directly leaves out the program's earlier check, so the existing file is
  // first met when the result is to be saved.
  cli::PictureConverter keeping(picture::Fit::kStretch, [] { return false; }, cli::ExistingOutput::kKeep);
  const cli::ConversionResult kept = keeping.Convert(job, "picture.png", {});
  EXPECT_EQ(kept.end, cli::ConversionEnd::kKeptExisting);
  EXPECT_EQ(ReadWholeFile(Path("picture.BTG")), QByteArray("written meanwhile"));

  cli::PictureConverter replacing;
  EXPECT_EQ(replacing.Convert(job, "picture.png", {}).end, cli::ConversionEnd::kConverted);
  EXPECT_TRUE(IsValidBackground(ReadWholeFile(Path("picture.BTG"))));
  // Also shows that neither conversion left a second .BTG file behind in the folder.
  EXPECT_EQ(Outputs(), QStringList{"picture.BTG"});
}

TEST_F(ConvertTest, QuietShowsOnlyTheFailures) {
  Picture("good.png", "png");
  WriteWholeFile(Path("bad.png"), QByteArray("not a picture"));
  WriteWholeFile(Path("kept.BTG"), QByteArray("kept"));
  Picture("kept.png", "png");
  // The joined switches -qn stand between two pictures, so this also covers short switches in one
  // argument and options mixed with names. Being quiet drops the skip line for kept.png as well as
  // the summary.
  const CliRun quiet = Cli({"convert", "good.png", "-qn", "kept.png"});
  EXPECT_EQ(quiet.exit_code, 0);
  EXPECT_TRUE(quiet.err.isEmpty()) << quiet.err.toStdString();
  // good.BTG is there from the run before and is replaced without a word, as -n is not given. The
  // single line left is the failure, again without a summary.
  const CliRun failing = Cli({"convert", "good.png", "bad.png", "--quiet"});
  EXPECT_EQ(failing.exit_code, 1);
  ASSERT_EQ(failing.ErrorLines().size(), 1) << failing.err.toStdString();
  EXPECT_TRUE(failing.ErrorLines().front().startsWith("skyloom-cli: bad.png: ")) << failing.err.toStdString();
}

TEST_F(ConvertTest, StandardInputToStandardOutputGivesTheFileBytes) {
  Picture("sky.jpg", "jpg");
  ASSERT_EQ(Cli({"convert", "sky.jpg", "-o", "sky.BTG"}).exit_code, 0);

  // Standard output has to carry the background's bytes and nothing else, which is why the summary
  // is expected on standard error.
  const CliRun piped = Cli({"convert", "-", "-o", "-"}, ReadWholeFile(Path("sky.jpg")));

  EXPECT_EQ(piped.exit_code, 0) << piped.err.toStdString();
  EXPECT_EQ(piped.out, ReadWholeFile(Path("sky.BTG")));
  EXPECT_EQ(piped.ErrorLines(), QStringList({"Converted 1 picture"}));
}

TEST_F(ConvertTest, StandardInputThatIsNoPictureFails) {
  const CliRun run = Cli({"convert", "-", "-o", "out.BTG"}, QByteArray("plain words"));
  EXPECT_EQ(run.exit_code, 1);
  ASSERT_FALSE(run.ErrorLines().isEmpty());
  // Messages call the input "standard input" and not "-", the name it has on the command line.
  EXPECT_TRUE(run.ErrorLines()[0].startsWith("skyloom-cli: standard input: ")) << run.err.toStdString();
  // The output was named with -o, yet a failed conversion must not leave an empty or partial
  // out.BTG.
  EXPECT_TRUE(Outputs().isEmpty());
}

TEST_F(ConvertTest, FolderIsConvertedWithItsSubfoldersUnderTheOutputFolder) {
  MakeFolder("photos/2023/june");
  MakeFolder("photos/.cache");
  Picture("photos/top.png", "png");
  Picture("photos/2023/june/beach.jpg", "jpg");
  Picture("photos/2023/hill.bmp", "bmp");
  Picture("photos/.cache/hidden.png", "png");
  WriteWholeFile(Path("photos/notes.txt"), "not a picture, and not named like one");

  // The folder out is not made beforehand, so the run has to create it. The tree below photos is
  // repeated there without the name photos itself: photos/2023/hill.bmp becomes out/2023/hill.BTG.
  // The hidden .cache folder and the text file are passed over without counting as failures.
  const CliRun run = Cli({"convert", "photos", "-d", "out"});

  EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
  EXPECT_EQ(Outputs(), QStringList({"out/2023/hill.BTG", "out/2023/june/beach.BTG", "out/top.BTG"}));
}

// Formats read without Qt's readers are found by their suffixes too, in any letter case.
TEST_F(ConvertTest, FolderScanFindsPhonesCamerasAndWebFormats) {
  MakeFolder("photos");
  const QImage picture = WavesPicture(97, 61);
  // The capital suffix is deliberate: it is the case that covers the scan's disregard for letter
  // case.
  WriteWholeFile(Path("photos/phone.HEIC"), EncodeHeif(picture, HeifCodec::kHevc, Compression::kLossy));
  WriteWholeFile(Path("photos/sky.avif"), EncodeHeif(picture, HeifCodec::kAv1, Compression::kLossy));
  WriteWholeFile(Path("photos/web.jxl"), EncodeJxl(picture, Compression::kLossy));
  WriteWholeFile(Path("photos/drawing.svg"), "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 4 3'>"
                                             "<rect width='4' height='3' fill='#406080'/></svg>");
  WriteWholeFile(Path("photos/camera.dng"), MakeDng(picture));

  const CliRun run = Cli({"convert", "photos", "-d", "out"});

  EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
  EXPECT_EQ(Outputs(),
            QStringList({"out/camera.BTG", "out/drawing.BTG", "out/phone.BTG", "out/sky.BTG", "out/web.BTG"}));
}

// Text in a drawing is laid out with fonts, which Qt gives a GUI application alone: the command line,
// which is none, still converts it.
TEST_F(ConvertTest, DrawingWithTextConverts) {
  WriteWholeFile(Path("sign.svg"), "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 40 30'>"
                                   "<rect width='40' height='30' fill='#406080'/>"
                                   "<text x='2' y='20' font-size='12' fill='#FFFFFF'>Skyloom</text></svg>");

  const CliRun run = Cli({"convert", "sign.svg"});

  // Success and the output's name are what is checked here, not whether the words can be seen in
  // the result.
  EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
  EXPECT_EQ(Outputs(), QStringList({"sign.BTG"}));
}

// Only the last suffix gives way to .BTG: names that differ before it keep their outputs apart.
TEST_F(ConvertTest, NamesWithSeveralDotsKeepDistinctOutputs) {
  MakeFolder("photos");
  Picture("photos/trip.1.png", "png");
  Picture("photos/trip.2.png", "png");

  // Cutting at the first dot would give both pictures the output trip.BTG, and they would then be
  // refused for sharing it.
  const CliRun run = Cli({"convert", "photos", "-d", "out"});

  EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
  EXPECT_EQ(run.ErrorLines(), QStringList({"Converted 2 pictures"}));
  EXPECT_EQ(Outputs(), QStringList({"out/trip.1.BTG", "out/trip.2.BTG"}));
}

TEST_F(ConvertTest, FolderWithoutOutputFolderPutsEachFileBesideItsPicture) {
  MakeFolder("photos/sub");
  Picture("photos/a.png", "png");
  Picture("photos/sub/b.png", "png");
  // Without -d no tree is rebuilt: b.png lies in photos/sub, and so does b.BTG.
  EXPECT_EQ(Cli({"convert", "photos"}).exit_code, 0);
  EXPECT_EQ(Outputs(), QStringList({"photos/a.BTG", "photos/sub/b.BTG"}));
}

TEST_F(ConvertTest, PicturesSharingAnOutputAreLeftOutAndReported) {
  Picture("beach.jpg", "jpg");
  Picture("beach.png", "png");
  Picture("hill.png", "png");

  // beach.png is named twice but counts once, so the summary speaks of 3 pictures and not 4, and
  // the repeat is not taken for a clash with itself. The clash between beach.jpg and beach.png
  // fails both; neither is picked as the winner, and hill.png is still converted.
  const CliRun run = Cli({"convert", "beach.jpg", "beach.png", "hill.png", "beach.png"});

  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(Outputs(), QStringList({"hill.BTG"}));
  EXPECT_EQ(run.ErrorLines(),
            QStringList({"skyloom-cli: beach.jpg: Not converted: its output beach.BTG would also be the output of beach.png",
                         "skyloom-cli: beach.png: Not converted: its output beach.BTG would also be the output of beach.jpg",
                         "Converted 1 of 3 pictures; 2 failed"}));
}

TEST_F(ConvertTest, FailedSaveNamesThePictureAndTheReason) {
  Picture("sky.png", "png");
  // A file already has the name that the output's folder would need, so the folder cannot be made
  // and the save must fail after a good decode.
  WriteWholeFile(Path("taken"), "a file where a folder should be");
  const CliRun run = Cli({"convert", "sky.png", "-o", "taken/sky.BTG"});
  EXPECT_EQ(run.exit_code, 1);
  ASSERT_EQ(run.ErrorLines().size(), 2);
  EXPECT_TRUE(run.ErrorLines()[0].startsWith("skyloom-cli: sky.png: ")) << run.err.toStdString();
  EXPECT_TRUE(run.ErrorLines()[0].contains("taken")) << run.err.toStdString();
}

TEST_F(ConvertTest, TracesOfOneConversionHaveTheProgramsLineCounts) {
  Picture("sky.png", "png");
  // The two trace options are given in the two accepted forms, with the value as the next argument
  // and after an equals sign.
  const CliRun run = Cli({"convert", "sky.png", "-o", "sky.BTG", "--trace-samples", "samples.txt", "--trace-file=file.txt"});
  ASSERT_EQ(run.exit_code, 0) << run.err.toStdString();
  const QList<QByteArray> samples = ReadWholeFile(Path("samples.txt")).split('\n');
  const QList<QByteArray> file = ReadWholeFile(Path("file.txt")).split('\n');
  // Every line ends with a line end, so the split leaves one empty piece at the end.
  EXPECT_EQ(samples.size(), 6660 + 1);
  EXPECT_EQ(file.size(), 20759 + 1);
  EXPECT_EQ(samples[4], " ");
  EXPECT_EQ(file.mid(0, 3), QList<QByteArray>({"1536", "1332", "2520"}));
  EXPECT_EQ(file[12], "Vertex: 0");
  // The lines have the indexes 0 to 20758, so this is the eleventh line from the end. Counting
  // from there, and not from the start, ties the check to the closing part of the trace.
  EXPECT_EQ(file[20759 - 11], "SEEK: 93689");
}

// The output is written, but a trace asked for is not: the run has failed, and says why.
TEST_F(ConvertTest, TraceThatCannotBeWrittenFailsTheRun) {
  Picture("sky.png", "png");

  // The folder missing does not exist and is not created for a trace, so the trace cannot be
  // opened.
  const CliRun run = Cli({"convert", "sky.png", "-o", "sky.BTG", "--trace-file", "missing/file.txt"});

  EXPECT_EQ(run.exit_code, 1);
  // The trace's failure comes before the summary, which still counts the picture as converted; the
  // status alone tells that the run as a whole failed.
  EXPECT_EQ(run.ErrorLines(),
            QStringList({"skyloom-cli: Cannot save missing/file.txt: No such file or directory", "Converted 1 picture"}));
  EXPECT_TRUE(IsValidBackground(ReadWholeFile(Path("sky.BTG"))));
}

// One command line that must be refused. Googletest wants the names of cases to be unique and made
// of letters, digits and underscores, so keep to that when adding one.
struct UsageCase {
  std::string name;
  QStringList arguments;
  QString message;  // the first line on standard error, without "skyloom-cli: "
};
SKYLOOM_PRINT_CASE_BY_NAME(UsageCase)

class WrongUsage : public ::testing::TestWithParam<UsageCase> {};

// Files such as x.BTG in the cases are never created. The message expected is still the one about
// usage, so the command line has to be checked before a named background is opened.
TEST_P(WrongUsage, ExitsWithTwoSaysWhyAndDoesNothing) {
  const QTemporaryDir folder;
  SavePicture(WavesPicture(40, 30), folder.filePath("a.png"), "png");
  SavePicture(WavesPicture(40, 30), folder.filePath("b.png"), "png");
  const CliRun run = RunCli(GetParam().arguments, folder.path());
  EXPECT_EQ(run.exit_code, 2);
  ASSERT_FALSE(run.ErrorLines().isEmpty());
  // Only the first line is compared, so more help may follow it.
  EXPECT_EQ(run.ErrorLines()[0], "skyloom-cli: " + GetParam().message);
  EXPECT_TRUE(run.out.isEmpty());
  // The two pictures made above must be the only files left. entryList sorts by name unless told
  // otherwise, so the order is fixed.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"a.png", "b.png"}));
}

// The cases lean on the folder holding exactly two pictures: "." is refused for a trace with "2
// are found", while names on the command line give "2 are given". Limits are tried just outside
// the range, such as 0 for -j, 9 for --scale and 5121 for --size. OutputGivenTwice mixes -o with
// --output, which must count as one option and be reported by its short name.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, WrongUsage,
    ::testing::Values(
        UsageCase{"NoCommand", {}, "No command given"},
        UsageCase{"UnknownCommand", {"paint", "a.png"}, "There is no command \"paint\""},
        UsageCase{"OptionBeforeCommand", {"-o", "x", "convert"}, "The command comes first, before -o"},
        UsageCase{"UnknownOption", {"convert", "a.png", "--fast"}, "convert has no option --fast"},
        UsageCase{"NoPicture", {"convert", "-j", "2"}, "convert needs at least one picture, or --files-from"},
        UsageCase{"OutputForTwoPictures",
                  {"convert", "a.png", "b.png", "-o", "x.BTG"},
                  "-o names the output of one picture, but 2 are given; use -d for several"},
        UsageCase{"OutputAndFolder", {"convert", "a.png", "-o", "x.BTG", "-d", "out"}, "-o and -d cannot be used together"},
        UsageCase{"OutputForAFolder", {"convert", ".", "-o", "x.BTG"}, "-o names the output of one picture, but . is a folder; use -d"},
        UsageCase{"StandardInputWithoutOutput", {"convert", "-"}, "A picture from standard input (-) needs -o to name its output"},
        UsageCase{"UnknownFit", {"convert", "a.png", "--fit", "zoom"}, "--fit takes stretch, crop or pad, not \"zoom\""},
        UsageCase{"NoWorkers", {"convert", "a.png", "-j", "0"}, "-j takes a whole number from 1 to 256, not \"0\""},
        UsageCase{"WorkersNotANumber", {"convert", "a.png", "-jmany"}, "-j takes a whole number from 1 to 256, not \"many\""},
        UsageCase{"MissingValue", {"convert", "a.png", "-d"}, "Missing value after '-d'"},
        UsageCase{"TraceOfTwoPictures",
                  {"convert", "a.png", "b.png", "--trace-file", "t.txt"},
                  "--trace-samples and --trace-file are for one picture, but 2 are given"},
        UsageCase{"TraceOfAFolder", {"convert", ".", "--trace-samples", "t.txt"},
                  "--trace-samples and --trace-file are for one picture, but 2 are found"},
        UsageCase{"TwoOutputsToStandardOutput",
                  {"convert", "a.png", "-o", "-", "--trace-file", "-"},
                  "Only one output can go to standard output (-)"},
        UsageCase{"InspectWithoutFiles", {"inspect", "--trace"}, "inspect needs at least one background file"},
        UsageCase{"SwitchWithValue", {"inspect", "--trace=yes", "x.BTG"}, "Unexpected value after '--trace'"},
        UsageCase{"RenderWithoutOutput", {"render", "x.BTG"}, "render needs -o to name the picture it writes"},
        UsageCase{"RenderTwoFiles", {"render", "x.BTG", "y.BTG", "-o", "x.png"}, "render takes one background file with -o, but 2 are given; use -d for several"},
        UsageCase{"RenderUnknownFormat", {"render", "x.BTG", "-o", "x.doc"},
                  "Cannot tell the picture format of x.doc from its suffix; use .png or .svg"},
        UsageCase{"ScaleTooLarge", {"render", "x.BTG", "-o", "x.png", "--scale", "9"},
                  "--scale takes a whole number from 1 to 8, not \"9\""},
        UsageCase{"SizeTooLarge", {"render", "x.BTG", "-o", "x.png", "--size", "5121"},
                  "--size takes a whole number from 1 to 5120, not \"5121\""},
        UsageCase{"ScaleAndSize", {"render", "x.BTG", "-o", "x.png", "--size", "64", "--scale", "2"},
                  "--scale and --size cannot be used together"},
        UsageCase{"RenderStandardInputIntoAFolder", {"render", "-", "-d", "out"},
                  "A background file from standard input (-) needs -o to name its picture"},
        UsageCase{"OutputGivenTwice", {"render", "x.BTG", "-o", "a.png", "--output=b.png"}, "-o is given twice"}),
    testing::CaseName());

// One way of asking for help, with the whole first line it must print; a change to a usage line
// has to be repeated here.
struct HelpCase {
  std::string name;
  QStringList arguments;
  QString first_line;
};
SKYLOOM_PRINT_CASE_BY_NAME(HelpCase)

class Help : public ::testing::TestWithParam<HelpCase> {};

// Help that was asked for is a success: it goes to standard output with status 0, and standard
// error stays empty. The spaces in the searched texts are part of the layout being checked.
TEST_P(Help, GoesToStandardOutputWithTheExitStatuses) {
  const CliRun run = RunCli(GetParam().arguments);
  EXPECT_EQ(run.exit_code, 0);
  const QString text = QString::fromUtf8(run.out);
  EXPECT_EQ(text.section(u'\n', 0, 0), GetParam().first_line);
  EXPECT_TRUE(text.contains("Exit status:\n  0  ")) << text.toStdString();
  EXPECT_TRUE(text.contains("\n  2  wrong usage")) << text.toStdString();
  EXPECT_TRUE(run.err.isEmpty());
}

// ConvertOnAWrongLine holds a rule of precedence: "-j 0" alone ends with status 2, but with -h on
// the same line the help is shown and the status is 0. The Render case covers the other spelling,
// "help render".
INSTANTIATE_TEST_SUITE_P(
    EveryCommand, Help,
    ::testing::Values(HelpCase{"Overview", {"--help"}, "Usage: skyloom-cli COMMAND [OPTIONS] ARGUMENTS..."},
                      HelpCase{"Convert", {"convert", "--help"}, "Usage: skyloom-cli convert PICTURE... [-o OUT | -d DIR] [-j N] [-q | -v] [-n]"},
                      HelpCase{"ConvertOnAWrongLine", {"convert", "-j", "0", "-h"},
                               "Usage: skyloom-cli convert PICTURE... [-o OUT | -d DIR] [-j N] [-q | -v] [-n]"},
                      HelpCase{"Inspect", {"inspect", "--help"}, "Usage: skyloom-cli inspect FILE.BTG... [--trace | --json]"},
                      HelpCase{"Render", {"help", "render"},
                               "Usage: skyloom-cli render FILE.BTG... [-o PICTURE | -d DIR] [--wireframe]"}),
    testing::CaseName());

TEST(Version, NamesTheToolAndItsVersion) {
  const CliRun run = RunCli({"--version"});
  EXPECT_EQ(run.exit_code, 0);
  // The whole output is compared, line end included, so a new version number has to be entered
  // here too.
  EXPECT_EQ(run.out, "skyloom-cli 1.0\n");
}

}  // namespace
}  // namespace skyloom::testing
