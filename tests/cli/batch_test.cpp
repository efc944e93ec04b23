/*
 * Tests batch conversion by running skyloom-cli on pictures in a temporary folder, then checking
 * its exit code, error lines, output files and JSON report. BatchTest supplies the folder and the
 * helpers: a test makes pictures, runs Cli and reads the results back with FilesUnder and Report.
 * Some tests call the share rule, list splitter, report formatter and picture loader directly. The
 * runs show three exit codes: 0 for success, 1 when something failed, and 2 for a command line
 * that is refused. Tests needing a folder that cannot be written skip themselves where the system
 * does not let them set one up.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "cli/convert_report.h"
#include "cli/file_list.h"
#include "picture/picture_loader.h"
#include "cli/shard.h"
#include "picture/format_table.h"
#include "save/failure.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/test_files.h"
#include "tests/support/case_name.h"
#include "tests/support/format_encoders.h"

namespace skyloom::testing {
namespace {

using Tree = std::map<QString, QByteArray>;

// A folder of its own per test, where skyloom-cli runs and its pictures lie.
class BatchTest : public ::testing::Test {
 protected:
  // An empty name gives the folder itself, which the permission tests use.
  QString Path(const QString& name) const { return folder_.filePath(name); }

  // Pictures of different sizes give different background files, so a mix-up of outputs shows.
  void Picture(const QString& name, int variant = 0) const {
    // An ASSERT in a helper leaves only the helper. The test goes on, but is marked as failed.
    ASSERT_TRUE(QDir(folder_.path()).mkpath(QFileInfo(name).path()));
    const char* format = name.endsWith(QLatin1String(".bmp")) ? "bmp" : "png";
    // Variant 0 is 40 x 30 and variant 1 is 47 x 33, the size the -v test expects to see named.
    SavePicture(WavesPicture(40 + 7 * variant, 30 + 3 * variant), Path(name), format);
  }

  CliRun Cli(const QStringList& arguments, const QByteArray& input = {}) const {
    return RunCli(arguments, folder_.path(), input);
  }

  // Every file under `folder`, by its path relative to it, with its content.
  Tree FilesUnder(const QString& folder) const {
    Tree files;
    // Hidden files are listed too, so a dot file left behind in an output folder makes the tree
    // comparisons fail. A folder that does not exist gives an empty tree, so tests that compare
    // two trees also check a file count.
    QDirIterator walk(Path(folder), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
      const QString path = walk.next();
      files[QDir(Path(folder)).relativeFilePath(path)] = ReadWholeFile(path);
    }
    return files;
  }

  // The lines of a --report file, each checked to be one JSON object.
  std::vector<QJsonObject> Report(const QString& name) const {
    std::vector<QJsonObject> lines;
    const QByteArray text = ReadWholeFile(Path(name));
    // Each line must end in a line feed, the last one included; a report without lines is an empty
    // file.
    EXPECT_TRUE(text.isEmpty() || text.endsWith('\n')) << name.toStdString();
    for (const QByteArray& line : text.split('\n')) {
      // Splitting text that ends in a line feed leaves one empty piece at the end, which is no
      // report line.
      if (line.isEmpty()) continue;
      QJsonParseError error{};
      const QJsonDocument document = QJsonDocument::fromJson(line, &error);
      EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
      EXPECT_TRUE(document.isObject()) << line.toStdString();
      lines.push_back(document.object());
    }
    return lines;
  }

  QTemporaryDir folder_;
};

// Ends each name with a NUL, the last one too, in the form that -0 reads. encodeName gives the
// bytes the file system uses for the name.
QByteArray NulList(const QStringList& names) {
  QByteArray list;
  for (const QString& name : names) list += QFile::encodeName(name) + '\0';
  return list;
}

// The share a key falls in, worked out with the rule's shell form:
//   printf '%s' KEY | sha256sum | cut -c1-8   and then  $((16#DIGITS % N + 1))
struct ShareCase {
  std::string name;
  QString key;
  int count;
  int share;
};
SKYLOOM_PRINT_CASE_BY_NAME(ShareCase)

class ShareRule : public ::testing::TestWithParam<ShareCase> {};

// Calls the rule directly. The share depends on the key and the count alone, so workers given the
// same files in different orders still agree on who takes which.
TEST_P(ShareRule, IsTheShellsSha256Rule) {
  EXPECT_EQ(cli::ShareOf(GetParam().key, GetParam().count), GetParam().share);
}

// The trailing comments hold the first eight hex digits of each key's SHA-256. For e810dc82 and 4
// shares the remainder is 2, so the share is 3; for 7 shares it is 0, so the share is 1. The
// digits must be read as an unsigned number: bb0bc9aa is 3138111914, which gives 111914 + 1, while
// a signed 32-bit reading would be negative and give a share below 1.
INSTANTIATE_TEST_SUITE_P(
    Keys, ShareRule,
    ::testing::Values(ShareCase{"OneShare", "2023/beach.BTG", 1, 1},                         // e810dc82
                      ShareCase{"FourShares", "2023/beach.BTG", 4, 3},                       // e810dc82
                      ShareCase{"SevenShares", "2023/beach.BTG", 7, 1},                      // e810dc82
                      ShareCase{"SpacesInTheName", "photos/with space/c d.BTG", 4, 4},       // 8ec70407
                      ShareCase{"NotAscii", QString::fromUtf8("été/plage.BTG"), 7, 1},       // bb0bc9aa
                      ShareCase{"MostShares", "a.BTG", 1000000, 644139},                     // 7ee0882a
                      ShareCase{"TopBitSet", QString::fromUtf8("été/plage.BTG"), 1000000, 111915}),  // bb0bc9aa
    testing::CaseName());

struct ListCase {
  std::string name;
  QByteArray text;
  cli::ListSeparator separator;
  QStringList names;
};
SKYLOOM_PRINT_CASE_BY_NAME(ListCase)

class FileListSplit : public ::testing::TestWithParam<ListCase> {};

TEST_P(FileListSplit, GivesTheNamesByteForByte) {
  EXPECT_EQ(cli::SplitFileList(GetParam().text, GetParam().separator), GetParam().names);
}

// The NUL cases pass a length to QByteArray, because without one it would stop at the first NUL:
// "a.jpg", a NUL, "line", a line feed, "end.jpg" and a NUL make 5 + 1 + 4 + 1 + 7 + 1 = 19 bytes.
// With NUL as separator a line feed is part of the name. In both forms empty names are dropped and
// the last name may lack its end mark.
INSTANTIATE_TEST_SUITE_P(
    Lists, FileListSplit,
    ::testing::Values(
        ListCase{"Lines", "a.jpg\nb c.jpg\n", cli::ListSeparator::kLineEnd, {"a.jpg", "b c.jpg"}},
        ListCase{"LastLineWithoutEnd", "a.jpg\nb.jpg", cli::ListSeparator::kLineEnd, {"a.jpg", "b.jpg"}},
        ListCase{"EmptyLinesLeftOut", "\na.jpg\n\n\nb.jpg\n", cli::ListSeparator::kLineEnd, {"a.jpg", "b.jpg"}},
        ListCase{"SpacesAndTabsKept", " a.jpg\t\n", cli::ListSeparator::kLineEnd, {" a.jpg\t"}},
        ListCase{"Empty", "", cli::ListSeparator::kLineEnd, {}},
        ListCase{"Nul", QByteArray("a.jpg\0line\nend.jpg\0", 19), cli::ListSeparator::kNul, {"a.jpg", "line\nend.jpg"}},
        ListCase{"NulWithoutLastEnd", QByteArray("a.jpg\0\0b.jpg", 12), cli::ListSeparator::kNul, {"a.jpg", "b.jpg"}},
        ListCase{"Utf8", "\xC3\xA9t\xC3\xA9.jpg\n", cli::ListSeparator::kLineEnd, {QString::fromUtf8("été.jpg")}}),
    testing::CaseName());

// N workers, each given the same list in an order of its own, convert every picture exactly once,
// and their outputs together are those of one whole run, byte for byte.
struct WorkersCase {
  std::string name;
  int workers;
};
SKYLOOM_PRINT_CASE_BY_NAME(WorkersCase)

class ShardedRun : public BatchTest, public ::testing::WithParamInterface<WorkersCase> {};

TEST_P(ShardedRun, SharesTogetherAreOneWholeRun) {
  QStringList pictures = {"photos/a.png",          "photos/b.png",       "photos/2023/c.png", "photos/2023/d e.png",
                          "photos/2023/june/f.png", "photos/2024/g.png", "photos/2024/h.png", "photos/i.png",
                          "photos/j.png",           "photos/k k.png",    "photos/2024/l.png", "photos/m.png"};
  // Each picture gets a variant of its own and so a size of its own.
  for (int k = 0; k < pictures.size(); ++k) Picture(pictures[k], k);
  // A pair that would share an output, and a file that is no picture: failures of the whole run.
  // Shares of the pictures' own paths would part the pair for every N but 1 (SHA-256 8dc1d738,
  // a8208813), so that each share converted one of them.
  Picture("photos/beach.png", 1);
  Picture("photos/beach.bmp", 2);
  // A picture's suffix on content that cannot be read: the file is taken up by the run and then
  // fails, where a file with a foreign suffix would be left out of a folder scan.
  WriteWholeFile(Path("photos/broken.png"), "not a picture");
  pictures << "photos/beach.png" << "photos/beach.bmp" << "photos/broken.png";
  WriteWholeFile(Path("list"), NulList(pictures));

  const CliRun whole = Cli({"convert", "--files-from", "list", "-0", "-d", "whole", "--report", "whole.jsonl"});
  // The exit code is 1 because of the three deliberate failures; the 12 good pictures are
  // converted all the same.
  ASSERT_EQ(whole.exit_code, 1) << whole.err.toStdString();
  // A set of input and status pairs, because the reports of several shares hold the same lines in
  // another order.
  std::set<std::pair<QString, QString>> whole_statuses;
  for (const QJsonObject& line : Report("whole.jsonl")) {
    whole_statuses.insert({line["input"].toString(), line["status"].toString()});
  }
  ASSERT_EQ(whole_statuses.size(), 15u);

  const int count = GetParam().workers;
  std::map<QString, int> times_reported;
  std::set<std::pair<QString, QString>> shard_statuses;
  for (int index = 1; index <= count; ++index) {
    QStringList shuffled = pictures;
    // Seeding with the worker's number gives each worker a different order that is the same in
    // every run of the test.
    std::mt19937 order(static_cast<unsigned>(index));
    std::shuffle(shuffled.begin(), shuffled.end(), order);
    const QString list = QStringLiteral("list-%1").arg(index);
    const QString report = QStringLiteral("shard-%1.jsonl").arg(index);
    WriteWholeFile(Path(list), NulList(shuffled));
    const QString share = QStringLiteral("%1/%2").arg(index).arg(count);
    // The shares write into one output folder but each into a report of its own. They run one
    // after another, since Cli gives back the finished run's exit code.
    const CliRun shard =
        Cli({"convert", "--files-from", list, "-0", "--shard", share, "-d", "shards", "--report", report, "-j", "2"});
    // A share ends with 0 or 1 depending on whether one of the failing inputs fell to it, so only
    // a higher code, such as the 2 of a usage error, is wrong here.
    EXPECT_LE(shard.exit_code, 1) << shard.err.toStdString();
    for (const QJsonObject& line : Report(report)) {
      ++times_reported[line["input"].toString()];
      shard_statuses.insert({line["input"].toString(), line["status"].toString()});
    }
  }

  // Fifteen inputs, each reported once, show that no picture was missed and none was taken by two
  // shares.
  EXPECT_EQ(times_reported.size(), 15u);
  for (const auto& [input, times] : times_reported) EXPECT_EQ(times, 1) << input.toStdString();
  EXPECT_EQ(shard_statuses, whole_statuses);
  const Tree whole_files = FilesUnder("whole");
  // The 15 inputs less the beach pair and the broken picture. Without this count two empty folders
  // would also compare equal.
  EXPECT_EQ(whole_files.size(), 12u);
  EXPECT_TRUE(FilesUnder("shards") == whole_files);
}

// N1 checks that --shard 1/1 gives the same result as a run without --shard.
INSTANTIATE_TEST_SUITE_P(Shares, ShardedRun,
                         ::testing::Values(WorkersCase{"N1", 1}, WorkersCase{"N2", 2}, WorkersCase{"N3", 3},
                                           WorkersCase{"N7", 7}),
                         testing::CaseName());

// A folder argument is shared out the same way, and each share walks it for its own pictures.
TEST_F(BatchTest, SharesOfAFolderTogetherAreTheWholeFolder) {
  // Spreads nine pictures over the folders 0, 1 and 2, so p4.png goes to photos/1.
  for (int k = 0; k < 9; ++k) Picture(QStringLiteral("photos/%1/p%2.png").arg(k % 3).arg(k), k);
  ASSERT_EQ(Cli({"convert", "photos", "-d", "whole"}).exit_code, 0);
  for (const char* share : {"1/3", "2/3", "3/3"}) {
    const CliRun run = Cli({"convert", "photos", "-d", "shards", "--shard", share});
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
  }
  EXPECT_EQ(FilesUnder("whole").size(), 9u);
  EXPECT_TRUE(FilesUnder("shards") == FilesUnder("whole"));
}

// The list comes through standard input ("-"). Read line by line, the name with a line feed would
// fall apart into two names that do not exist, which is what -0 prevents.
TEST_F(BatchTest, NulSeparatedNamesKeepTheirSpacesAndLineEnds) {
  const QStringList names = {"with space/a b.png", "with space/line\nbreak.png", " leading.png", "tab\there.png"};
  for (int k = 0; k < names.size(); ++k) Picture(names[k], k);

  const CliRun run = Cli({"convert", "--files-from", "-", "-0", "-d", "out"}, NulList(names));

  EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
  EXPECT_EQ(FilesUnder("out").size(), 4u);
  for (const char* output :
       {"out/with space/a b.BTG", "out/with space/line\nbreak.BTG", "out/ leading.BTG", "out/tab\there.BTG"}) {
    EXPECT_TRUE(QFile::exists(Path(output))) << output;
  }
}

// A listed path is kept whole below the -d folder: photos/b.png becomes out/photos/b.BTG. A folder
// given as an argument is dropped instead, as the report test shows, where photos/good.png goes to
// out/good.BTG.
TEST_F(BatchTest, ListedPathsKeepTheirFoldersUnderTheOutputFolder) {
  Picture("photos/2023/a.png", 1);
  Picture("photos/b.png", 2);
  Picture("photos/sub/deeper/c.png", 3);
  Picture("d.png", 4);
  const QTemporaryDir elsewhere;
  SavePicture(WavesPicture(50, 40), elsewhere.filePath("e.png"), "png");
  SavePicture(WavesPicture(60, 40), elsewhere.filePath("f.png"), "png");
  // A relative path that climbs out of the test's folder, to go with the absolute path of e.png.
  // The check below makes sure it really starts with "../", or the case would test nothing.
  const QString up = QDir(folder_.path()).relativeFilePath(elsewhere.filePath("f.png"));
  ASSERT_TRUE(up.startsWith("../")) << up.toStdString();

  // The list also holds a path with "./" and a doubled slash, whose output is the tidy
  // photos/b.BTG, and a folder, which is walked for its pictures.
  const QByteArray list = "photos/2023/a.png\n./photos//b.png\nphotos/sub\nd.png\n" +
                          QFile::encodeName(elsewhere.filePath("e.png")) + '\n' + QFile::encodeName(up) + '\n';
  WriteWholeFile(Path("list.txt"), list);
  const CliRun run = Cli({"convert", "--files-from", "list.txt", "-d", "out"});

  EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
  QStringList outputs;
  // The tree is ordered by path, so the outputs come out sorted and can be compared with a fixed
  // list.
  for (const auto& [path, bytes] : FilesUnder("out")) outputs << path;
  // Absolute paths and those that climb above the current folder go in by their names.
  EXPECT_EQ(outputs,
            QStringList({"d.BTG", "e.BTG", "f.BTG", "photos/2023/a.BTG", "photos/b.BTG", "photos/sub/deeper/c.BTG"}));
}

TEST_F(BatchTest, ReportHasALinePerPictureAndFailuresWithTheirReasons) {
  Picture("photos/good.png", 1);
  Picture("photos/kept.png", 2);
  WriteWholeFile(Path("photos/bad.png"), "not a picture");
  WriteWholeFile(Path("photos/notes.txt"), "no picture's suffix");
  ASSERT_TRUE(QDir(Path("out")).mkpath("."));
  // An output that exists already, which -n makes the run skip; its picture is reported as
  // "skipped", not as a failure.
  WriteWholeFile(Path("out/kept.BTG"), "kept");

  const CliRun run = Cli({"convert", "photos", "-d", "out", "-n", "--report", "report.jsonl"});

  EXPECT_EQ(run.exit_code, 1) << run.err.toStdString();
  std::map<QString, QJsonObject> by_input;
  for (const QJsonObject& line : Report("report.jsonl")) {
    // QJsonObject gives its keys in alphabetical order. Each line has the same six, and a value
    // that does not apply is null, not absent.
    EXPECT_EQ(line.keys(), QStringList({"bytes", "input", "milliseconds", "output", "reason", "status"}));
    by_input[line["input"].toString()] = line;
  }
  // The four lines include notes.txt, which a folder scan leaves out but the report still names.
  ASSERT_EQ(by_input.size(), 4u);
  const QJsonObject good = by_input["photos/good.png"];
  EXPECT_EQ(good["status"], "converted");
  EXPECT_EQ(good["output"], "out/good.BTG");
  EXPECT_EQ(good["bytes"].toInteger(), 93740);
  EXPECT_TRUE(good["reason"].isNull());
  // The fallback of -1 makes a missing or non-numeric time fail this check as well.
  EXPECT_GE(good["milliseconds"].toDouble(-1), 0);
  const QJsonObject bad = by_input["photos/bad.png"];
  EXPECT_EQ(bad["status"], "failed");
  EXPECT_EQ(bad["reason"], "The file is not a picture in any format this program reads");
  EXPECT_TRUE(bad["bytes"].isNull());
  EXPECT_EQ(by_input["photos/kept.png"]["status"], "skipped");
  EXPECT_EQ(by_input["photos/kept.png"]["reason"], "out/kept.BTG exists");
  EXPECT_EQ(by_input["photos/notes.txt"]["status"], "left_out");
  EXPECT_TRUE(by_input["photos/notes.txt"]["output"].isNull());
}

TEST_F(BatchTest, ReportThatCannotBeWrittenFailsTheRun) {
  Picture("a.png", 1);
  // A folder with the report's name makes the report impossible to save.
  ASSERT_TRUE(QDir(folder_.path()).mkpath("taken"));

  const CliRun run = Cli({"convert", "a.png", "--report", "taken"});

  EXPECT_EQ(run.exit_code, 1);
  // The picture is still converted and counted, but the failed report alone turns the exit code
  // into 1.
  ASSERT_EQ(run.ErrorLines().size(), 2) << run.err.toStdString();
  EXPECT_TRUE(run.ErrorLines()[0].startsWith("skyloom-cli: Cannot save taken: ")) << run.err.toStdString();
  EXPECT_EQ(run.ErrorLines()[1], "Converted 1 picture");
  EXPECT_TRUE(QFile::exists(Path("a.BTG")));
}

TEST_F(BatchTest, ReportLineEscapesWhatJsonMust) {
  // The input name holds a quote, a line feed, a backslash and a letter outside ASCII. An
  // unescaped line feed would split the entry over two lines, so the test counts exactly one, at
  // the end.
  const cli::ReportEntry entry{QString::fromUtf8("a \"quoted\"\nname\\été.png"), "out/x.BTG",
                               cli::PictureStatus::kNotConverted, "Stopped", std::nullopt, 12.345};
  const QByteArray line = cli::ReportLine(entry);
  ASSERT_TRUE(line.endsWith('\n'));
  EXPECT_EQ(line.count('\n'), 1);
  const QJsonObject parsed = QJsonDocument::fromJson(line).object();
  EXPECT_EQ(parsed["input"].toString(), entry.input);
  EXPECT_EQ(parsed["status"], "not_converted");
  // The time is given to one decimal, so 12.345 is written as 12.3.
  EXPECT_EQ(parsed["milliseconds"].toDouble(), 12.3);
}

TEST_F(BatchTest, VerboseNamesEachPictureAndTheFilesLeftOut) {
  Picture("photos/a.png", 1);
  WriteWholeFile(Path("photos/notes.txt"), "no picture's suffix");
  WriteWholeFile(Path("photos/README"), "nor this");
  const CliRun quiet_about_it = Cli({"convert", "photos", "-d", "out"});
  // Without -v the files left out are only counted, with a hint at -v; the same count under -v
  // lacks the hint.
  EXPECT_EQ(quiet_about_it.ErrorLines(),
            QStringList({"Converted 1 picture", "Left out 2 files without a picture's suffix (-v names them)"}));

  // The second run writes into the same folder without -n, so the output of the first does not
  // stop it.
  const CliRun run = Cli({"convert", "photos", "-d", "out", "-v"});

  EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
  const QStringList lines = run.ErrorLines();
  ASSERT_EQ(lines.size(), 5) << run.err.toStdString();
  // Files left out are named before the pictures, in an order that puts README ahead of notes.txt.
  EXPECT_EQ(lines[0], "photos/README: left out: its suffix names no picture format");
  EXPECT_EQ(lines[1], "photos/notes.txt: left out: its suffix names no picture format");
  // The time taken stands in the middle of the line and differs between runs, so only the start
  // and the end are compared.
  EXPECT_TRUE(lines[2].startsWith("photos/a.png: PNG 47 x 33, ")) << lines[2].toStdString();
  EXPECT_TRUE(lines[2].endsWith(" ms -> out/a.BTG, 93740 bytes")) << lines[2].toStdString();
  EXPECT_EQ(lines.mid(3), QStringList({"Converted 1 picture", "Left out 2 files without a picture's suffix"}));
  EXPECT_TRUE(Cli({"convert", "photos", "-d", "out", "-q"}).err.isEmpty());
}

// A folder is scanned for the suffixes of every format the picture loader's table lists, in any case.
TEST_F(BatchTest, FolderScanTakesEverySuffixOfTheFormatTable) {
  ASSERT_TRUE(QDir(Path(".")).mkpath("photos"));
  SavePicture(WavesPicture(40, 30), Path("picture.png"), "png");
  const QByteArray picture = ReadWholeFile(Path("picture.png"));
  QStringList expected;
  for (const picture::PictureFormat& format : picture::PictureFormats()) {
    // The suffixes are one text with spaces between them. Passing the length along with the
    // pointer means that no ending NUL is needed.
    const auto size = static_cast<qsizetype>(format.suffixes.size());
    for (const QString& suffix : QString::fromLatin1(format.suffixes.data(), size).split(u' ', Qt::SkipEmptyParts)) {
      // Named after its suffix, so that no two share an output; the content is a PNG's whatever the name.
      WriteWholeFile(Path(QStringLiteral("photos/%1.%2").arg(suffix, suffix.toUpper())), picture);
      expected.append(suffix + QStringLiteral(".BTG"));
    }
  }
  // Two formats may list the same suffix. The second then writes the same file again, so only one
  // output can be expected.
  expected.removeDuplicates();
  WriteWholeFile(Path("photos/notes.txt"), "no picture's suffix");

  const CliRun run = Cli({"convert", "photos", "-d", "out"});

  EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
  QStringList written;
  for (const auto& [name, bytes] : FilesUnder("out")) written.append(name);
  // Both lists are sorted and joined into one text, so a failure shows them whole, next to each
  // other.
  expected.sort();
  written.sort();
  EXPECT_EQ(written.join(u' ').toStdString(), expected.join(u' ').toStdString());
  EXPECT_TRUE(run.err.contains("Left out 1 file without a picture's suffix")) << run.err.toStdString();
}

// The format the loader takes the file at `path` for, which -v names.
QString FormatOfFile(const QString& path) { return picture::LoadPicture(path).format; }

// -v names each picture's format as its content shows it, whatever the file's name.
TEST_F(BatchTest, FormatIsToldFromTheContent) {
  const QImage picture = WavesPicture(40, 30);
  const std::vector<std::pair<QString, QByteArray>> files = {
      {"HEIF", EncodeHeif(picture, HeifCodec::kHevc, Compression::kLossy)},
      {"AVIF", EncodeHeif(picture, HeifCodec::kAv1, Compression::kLossy)},
      {"JPEG XL", EncodeJxl(picture, Compression::kLossy)},
      {"camera raw", MakeDng(picture)},
      {"SVG", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 4 3'><rect width='4' height='3'/></svg>"},
      {"PNM", "P3\n1 1\n255\n1 2 3\n"}};
  // The file has no suffix at all, so the format can come only from the bytes.
  for (const auto& [format, bytes] : files) {
    WriteWholeFile(Path("picture"), bytes);
    EXPECT_EQ(FormatOfFile(Path("picture")), format);
  }
  // The first entry is spelled out as std::pair because the compiler takes the list's element type
  // from it; the bare braces after it are then read as the same type.
  for (const auto& [format, writer] :
       {std::pair{"JPEG", "jpg"}, {"PNG", "png"}, {"BMP", "bmp"}, {"TIFF", "tiff"}, {"WEBP", "webp"}}) {
    // The .gif suffix is wrong for each of these formats, and the expected name follows the
    // content all the same.
    SavePicture(picture, Path("named.gif"), writer);
    EXPECT_EQ(FormatOfFile(Path("named.gif")), format) << writer;
  }
  WriteWholeFile(Path("words"), "plain words");
  EXPECT_EQ(FormatOfFile(Path("words")), QString());
  EXPECT_EQ(FormatOfFile(Path("missing")), QString());
}

// a.png is named on the command line and could be converted, but a list that cannot be read ends
// the run first, so no a.BTG appears. The names "missing.txt" and "." give ENOENT and EISDIR, and
// SystemReason turns these codes into the expected wording.
TEST_F(BatchTest, UnreadableListFailsBeforeAnyConversion) {
  Picture("a.png");
  for (const char* list : {"missing.txt", "."}) {
    const CliRun run = Cli({"convert", "a.png", "--files-from", list});
    EXPECT_EQ(run.exit_code, 1);
    const QString reason = save::SystemReason(QString(list) == "." ? EISDIR : ENOENT);
    EXPECT_EQ(run.ErrorLines(), QStringList({QStringLiteral("skyloom-cli: %1: %2").arg(list, reason)}));
    EXPECT_FALSE(QFile::exists(Path("a.BTG")));
  }
}

// Output folders that no save can write into, made in a mount namespace of the run's own (as an
// unprivileged user may where user namespaces are allowed), so that they hold for root too.
struct StuckFolderCase {
  std::string name;
  QString mount_options;
  QString reason;
};
SKYLOOM_PRINT_CASE_BY_NAME(StuckFolderCase)

class StuckOutputFolder : public BatchTest, public ::testing::WithParamInterface<StuckFolderCase> {};

TEST_P(StuckOutputFolder, StopsAtTheFirstFailureAndSaysItOnce) {
  const QString unshare = QStandardPaths::findExecutable("unshare");
  // A trial run of "true" shows whether this system lets the user make such namespaces; if not,
  // the test is skipped, not failed.
  if (unshare.isEmpty() || QProcess::execute(unshare, {"-rm", "true"}) != 0) {
    GTEST_SKIP() << "no mount namespace of its own for a read-only or full folder (unshare -rm)";
  }
  QStringList pictures;
  for (int k = 0; k < 24; ++k) {
    // Pads the number to two digits, so the names run from p00.png to p23.png.
    pictures << QStringLiteral("p%1.png").arg(k, 2, 10, QLatin1Char('0'));
    Picture(pictures.back(), k % 4);
  }
  ASSERT_TRUE(QDir(folder_.path()).mkpath("stuck"));

  QProcess process;
  process.setWorkingDirectory(folder_.path());
  // The shell receives the mount options as $0 and the command with its arguments as "$@", so
  // neither needs quoting inside the script. exec puts skyloom-cli in the shell's place, and the
  // exit code read below is its own. The mount is gone when the run ends, so the report is written
  // outside "stuck", where the test can still read it.
  process.start(unshare, QStringList{"-rm", "sh", "-c", "mount -t tmpfs -o \"$0\" none stuck && exec \"$@\"",
                                     GetParam().mount_options, SKYLOOM_CLI_PATH, "convert", "-d", "stuck/out", "-j",
                                     "4", "--report", "report.jsonl"} +
                              pictures);
  ASSERT_TRUE(process.waitForFinished(120000));
  const QStringList lines = QString::fromUtf8(process.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);

  EXPECT_EQ(process.exitCode(), 1);
  // Two lines in total: one failure and the summary. With four jobs at work the same reason must
  // not be printed once for each.
  ASSERT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
  EXPECT_TRUE(lines[0].contains(": " + GetParam().reason + "; stopping, as every other output would fail the same way"))
      << lines[0].toStdString();
  EXPECT_EQ(lines[1], "Stopped: converted 0 of 24 pictures; 1 failed, 23 not converted");
  std::map<QString, int> statuses;
  for (const QJsonObject& line : Report("report.jsonl")) ++statuses[line["status"].toString()];
  // The report still accounts for each picture: one failed and 23 not converted make 24.
  EXPECT_EQ(statuses, (std::map<QString, int>{{"failed", 1}, {"not_converted", 23}}));
}

// The full folder holds 64k, which is 65536 bytes, while the background files measured in this
// file take 93740. ReadOnly refuses with EROFS and Full with ENOSPC.
INSTANTIATE_TEST_SUITE_P(Folders, StuckOutputFolder,
                         ::testing::Values(StuckFolderCase{"ReadOnly", "ro", save::SystemReason(EROFS)},
                                           // Smaller than one background file.
                                           StuckFolderCase{"Full", "size=64k", save::SystemReason(ENOSPC)}),
                         testing::CaseName());

// A -d folder the user may not write stops the batch too; as root the run drops to the user nobody,
// for whom the permissions hold.
TEST_F(BatchTest, ForbiddenOutputFolderStopsAtTheFirstFailure) {
  QStringList arguments = {"convert", "-d", "shut", "-j", "3"};
  for (int k = 0; k < 9; ++k) {
    arguments << QStringLiteral("p%1.png").arg(k);
    Picture(arguments.back(), k);
  }
  ASSERT_TRUE(QDir(folder_.path()).mkpath("shut"));
  const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  // A temporary folder is open to its owner alone, so the user nobody could not even reach the
  // pictures in it without this.
  ASSERT_TRUE(QFile::setPermissions(Path(""), everyone));
  // Reading and entering stay allowed and only writing is taken away, so the failure comes from
  // saving the output.
  const auto readable = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther;
  ASSERT_TRUE(QFile::setPermissions(Path("shut"), readable));

  const CliRun run =
      RunCli(arguments, {.folder = folder_.path(), .input_file = {}, .output_file = {}, .unprivileged = true});
  // Write permission is given back before the checks, because a skip or a failed ASSERT leaves the
  // test at once.
  QFile::setPermissions(Path("shut"), everyone);

  // This exit code marks a run that could not be started as nobody, so it says nothing about the
  // conversion.
  if (run.exit_code == 125) GTEST_SKIP() << "cannot run as the user nobody";
  EXPECT_EQ(run.exit_code, 1);
  ASSERT_EQ(run.ErrorLines().size(), 2) << run.err.toStdString();
  EXPECT_TRUE(run.ErrorLines()[0].endsWith(save::SystemReason(EACCES) +
                                           "; stopping, as every other output would fail the same way"))
      << run.err.toStdString();
  // One failed and eight not converted make up the nine pictures; with three jobs the failure is
  // still counted once.
  EXPECT_EQ(run.ErrorLines()[1], "Stopped: converted 0 of 9 pictures; 1 failed, 8 not converted");
}

// Where the outputs go beside their pictures, a folder the user may not write concerns the
// pictures in it alone.
TEST_F(BatchTest, ForbiddenFolderBesideThePicturesStopsNothing) {
  // No -d is given in this test, so each output goes into its picture's own folder: the save in
  // "shut" must fail and the one in "open" must succeed.
  Picture("shut/a.png", 1);
  Picture("open/b.png", 2);
  const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  for (const char* open : {"", "open"}) ASSERT_TRUE(QFile::setPermissions(Path(open), everyone));
  const auto readable = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther;
  ASSERT_TRUE(QFile::setPermissions(Path("shut"), readable));

  const CliRun run = RunCli({"convert", "shut", "open", "-j", "1"},
                            {.folder = folder_.path(), .input_file = {}, .output_file = {}, .unprivileged = true});
  // Comes before the checks that may leave the test early. The temporary folder is deleted at the
  // end, and a.png can be removed from "shut" only by someone with write permission on it.
  QFile::setPermissions(Path("shut"), everyone);

  if (run.exit_code == 125) GTEST_SKIP() << "cannot run as the user nobody";
  EXPECT_EQ(run.exit_code, 1);
  ASSERT_EQ(run.ErrorLines().size(), 2) << run.err.toStdString();
  // The line ends with the system's reason, without the "; stopping" part seen when one output
  // folder is shared, and the summary starts with "Converted", not "Stopped".
  EXPECT_TRUE(run.ErrorLines()[0].endsWith(save::SystemReason(EACCES))) << run.err.toStdString();
  EXPECT_EQ(run.ErrorLines()[1], "Converted 1 of 2 pictures; 1 failed");
  EXPECT_TRUE(QFile::exists(Path("open/b.BTG")));
}

struct BatchUsageCase {
  std::string name;
  QStringList arguments;
  // The first error line without its "skyloom-cli: " start, which the test puts in front.
  QString message;
};
SKYLOOM_PRINT_CASE_BY_NAME(BatchUsageCase)

class BatchUsage : public ::testing::TestWithParam<BatchUsageCase> {};

TEST_P(BatchUsage, ExitsWithTwoAndSaysWhy) {
  const QTemporaryDir folder;
  SavePicture(WavesPicture(40, 30), folder.filePath("a.png"), "png");
  // The list exists and names a real picture, so the cases that use it fail over their options and
  // not over a missing file.
  WriteWholeFile(folder.filePath("list"), "a.png\n");
  const CliRun run = RunCli(GetParam().arguments, folder.path());
  EXPECT_EQ(run.exit_code, 2);
  ASSERT_FALSE(run.ErrorLines().isEmpty());
  EXPECT_EQ(run.ErrorLines()[0], "skyloom-cli: " + GetParam().message);
  // A refused command line leaves the folder as it was: no output, no report, only the two files
  // made above.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"a.png", "list"}));
}

// The range cases lie just outside the limits: share 0 and share 5 of 4, and 0 or 1000001 shares,
// where ShareRule above still works with 1000000. ShareWithASign is there because common number
// parsers accept "+1". The cases also cover both ways of writing an option, "--shard 0/4" and
// "--shard=5/4", and short options joined as -qv.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, BatchUsage,
    ::testing::Values(
        BatchUsageCase{"ShareNotANumber", {"convert", "a.png", "--shard", "two/4"},
                       "--shard takes K/N, the K-th of N shares such as 2/4, not \"two/4\""},
        BatchUsageCase{"ShareWithoutCount", {"convert", "a.png", "--shard", "2"},
                       "--shard takes K/N, the K-th of N shares such as 2/4, not \"2\""},
        BatchUsageCase{"ShareWithASign", {"convert", "a.png", "--shard", "+1/4"},
                       "--shard takes K/N, the K-th of N shares such as 2/4, not \"+1/4\""},
        BatchUsageCase{"ShareZero", {"convert", "a.png", "--shard", "0/4"},
                       "--shard 0/4: the share K must be from 1 to N, here 4"},
        BatchUsageCase{"SharePastTheCount", {"convert", "a.png", "--shard=5/4"},
                       "--shard 5/4: the share K must be from 1 to N, here 4"},
        BatchUsageCase{"NoShares", {"convert", "a.png", "--shard", "1/0"},
                       "--shard 1/0: the number of shares N must be from 1 to 1000000"},
        BatchUsageCase{"TooManyShares", {"convert", "a.png", "--shard", "1/1000001"},
                       "--shard 1/1000001: the number of shares N must be from 1 to 1000000"},
        BatchUsageCase{"ShareGivenTwice", {"convert", "a.png", "--shard", "1/2", "--shard", "2/2"},
                       "--shard is given twice"},
        BatchUsageCase{"NulWithoutList", {"convert", "a.png", "-0"},
                       "-0 is for the list of --files-from, which is not given"},
        BatchUsageCase{"ListAndPictureFromStandardInput", {"convert", "-", "-o", "x.BTG", "--files-from", "-"},
                       "Standard input (-) can be read only once"},
        BatchUsageCase{"ListWithOneOutput", {"convert", "--files-from", "list", "-o", "x.BTG"},
                       "-o names the output of one picture; use -d with --files-from"},
        BatchUsageCase{"ShareOfOneOutput", {"convert", "a.png", "-o", "x.BTG", "--shard", "1/2"},
                       "-o names the output of one picture; use -d with --shard"},
        BatchUsageCase{"QuietAndVerbose", {"convert", "a.png", "-qv"}, "-q and -v cannot be used together"},
        BatchUsageCase{"EmptyReport", {"convert", "a.png", "--report="},
                       "--report takes a file name, not an empty one"},
        BatchUsageCase{"ReportAndOutputToStandardOutput", {"convert", "a.png", "-o", "-", "--report", "-"},
                       "Only one output can go to standard output (-)"}),
    testing::CaseName());

}  // namespace
}  // namespace skyloom::testing
