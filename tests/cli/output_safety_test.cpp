/*
 * Runs skyloom-cli in a temporary folder and checks what it does to things an output could harm: a
 * named pipe, a device node, the pictures it reads, its other outputs and the user's terminal. The
 * fixture makes the folder with one picture in it, and the suites build on that, with parameters
 * where one body serves several cases. A test sets the scene, makes the run to be judged, then
 * compares the exit code, the error lines and the folder's listing with what it expects. The last
 * test turns to input folders that cannot be listed.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "mesh/mesh_store.h"
#include "save/failure.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/test_files.h"
#include "tests/support/case_name.h"
#include "tests/support/fifo_reader.h"
#include "tests/support/files_on_disk.h"

namespace skyloom::testing {
namespace {

// GoogleTest builds a new fixture for each test and each parameter, so folder_ is a fresh folder
// every time and its destructor removes it with all that the run left. Listings can therefore be
// compared with a complete list of names.
class OutputSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    SavePicture(WavesPicture(97, 61), Path("sky.png"), "png");
  }
  [[nodiscard]] QString Path(const QString& name) const { return folder_.filePath(name); }
  [[nodiscard]] CliRun Cli(const QStringList& arguments) const { return RunCli(arguments, folder_.path()); }
  // Gives the bytes that a plain convert to an ordinary file produces, as the measure for other
  // kinds of output. The reference file is removed again so that it does not turn up in a later
  // listing of the folder. EXPECT is used because ASSERT cannot return from a function that has a
  // result: after a failed run the test is marked failed but goes on.
  [[nodiscard]] QByteArray ConvertedBytes() const {
    EXPECT_EQ(Cli({"convert", "sky.png", "-o", "reference.BTG"}).exit_code, 0);
    const QByteArray bytes = ReadWholeFile(Path("reference.BTG"));
    QFile::remove(Path("reference.BTG"));
    return bytes;
  }
  QTemporaryDir folder_;
};

TEST_F(OutputSafetyTest, NamedPipeGetsTheWholeFileAndStaysAPipe) {
  const QByteArray expected = ConvertedBytes();
  // The size of a file with the whole grid: 140 + 40 * 1332 + 16 * 2520 = 93740. That is more than
  // the 64 KiB a Linux pipe holds by default, so the program cannot finish its write unless the
  // reader takes bytes meanwhile.
  ASSERT_EQ(expected.size(), 93740);
  ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe")).constData(), 0600), 0) << std::strerror(errno);
  // The reader has to be there before the run starts: opening a pipe for writing waits until
  // someone has it open for reading.
  FifoReader reader(QFile::encodeName(Path("pipe")).toStdString());
  ASSERT_TRUE(reader.IsOpen());

  const CliRun run = Cli({"convert", "sky.png", "-o", "pipe"});
  reader.WriterDone();

  EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
  EXPECT_EQ(QByteArray::fromStdString(reader.Received()), expected);
  // Saving under a temporary name and renaming it over the target would deliver a whole file too,
  // but would leave an ordinary file where the pipe was. The node's type and the exact listing
  // rule that out.
  EXPECT_TRUE(S_ISFIFO(NodeStatus(Path("pipe")).st_mode));
  EXPECT_EQ(Entries(folder_.path()), QStringList({"pipe", "sky.png"}));
}

// Copies of the kernel's null and full devices, made by the test, so that a fault could only ever
// replace these and never the machine's own.
struct DeviceCase {
  std::string name;
  unsigned minor;  // of the memory devices, major 1
  int exit_code;
  std::optional<int> system_error;  // the reason of the failure line, when the save fails
};
SKYLOOM_PRINT_CASE_BY_NAME(DeviceCase)

class DeviceOutput : public OutputSafetyTest, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceOutput, IsWrittenInPlaceAndNeverReplaced) {
  // Making a device node needs a privilege that an ordinary user lacks, so a refusal here skips
  // the test and does not fail it.
  if (::mknod(QFile::encodeName(Path("device")).constData(), S_IFCHR | 0666, makedev(1, GetParam().minor)) != 0) {
    GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
  }
  // A file system mounted with nodev lets the node be made but refuses to open it, and the run
  // would then fail for a reason that has nothing to do with the program. When statvfs itself
  // fails, the test goes on.
  struct statvfs volume {};
  if (::statvfs(QFile::encodeName(folder_.path()).constData(), &volume) == 0 && (volume.f_flag & ST_NODEV) != 0) {
    GTEST_SKIP() << "the temporary folder's file system does not open devices";
  }

  const CliRun run = Cli({"convert", "sky.png", "-o", "device"});

  EXPECT_EQ(run.exit_code, GetParam().exit_code) << run.err.toStdString();
  if (GetParam().system_error) {
    ASSERT_FALSE(run.ErrorLines().isEmpty());
    EXPECT_EQ(run.ErrorLines()[0],
              "skyloom-cli: sky.png: Cannot save device: " + save::SystemReason(*GetParam().system_error));
  }
  const struct stat after = NodeStatus(Path("device"));
  // The type and the device number are both compared: an ordinary file in place of the node fails
  // the first check, a different device the second.
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_rdev, makedev(1, GetParam().minor));
  EXPECT_EQ(Entries(folder_.path()), QStringList({"device", "sky.png"}));
}

// The null device takes whatever is written, so the run ends with 0 and no reason is checked. The
// full device answers a write with ENOSPC, so the run must end with 1 and give that reason in its
// first error line.
INSTANTIATE_TEST_SUITE_P(MemoryDevices, DeviceOutput,
                         ::testing::Values(DeviceCase{"Null", 3, 0, std::nullopt},
                                           DeviceCase{"Full", 7, 1, ENOSPC}),
                         testing::CaseName());

// Outputs that would destroy an input are refused before any work: the command exits with 2,
// names the clash, and every file stays as it was.
struct ClashCase {
  std::string name;
  QStringList arguments;
  QString message;     // the line on standard error, without "skyloom-cli: "
  QString input_file;  // what standard input reads, when it is a file
};
SKYLOOM_PRINT_CASE_BY_NAME(ClashCase)

class OutputOverAnInput : public OutputSafetyTest, public ::testing::WithParamInterface<ClashCase> {};

// Gives sky.png two more names, a hard link and a symbolic link, and writes night.BTG as a PNG
// picture that already has the suffix of an output. The listing and the bytes are taken after this
// set-up, so that they describe the folder just as the run finds it.
TEST_P(OutputOverAnInput, IsRefusedBeforeAnyWork) {
  ASSERT_EQ(::link(QFile::encodeName(Path("sky.png")).constData(), QFile::encodeName(Path("hard.png")).constData()), 0);
  ASSERT_TRUE(QFile::link("sky.png", Path("soft.png")));
  SavePicture(WavesPicture(40, 30), Path("night.BTG"), "png");
  const QByteArray picture = ReadWholeFile(Path("sky.png"));
  const QByteArray night = ReadWholeFile(Path("night.BTG"));
  const QStringList before = Entries(folder_.path());

  CliSetUp set_up{.folder = folder_.path(), .input_file = {}, .output_file = {}, .unprivileged = false};
  // An empty name means that the case does not use standard input; turning it into a path would
  // name the folder itself.
  if (!GetParam().input_file.isEmpty()) set_up.input_file = Path(GetParam().input_file);
  const CliRun run = RunCli(GetParam().arguments, set_up);

  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.ErrorLines(), QStringList{"skyloom-cli: " + GetParam().message});
  // The listing shows that no file was made or deleted, but it holds names alone; a picture
  // overwritten in place is caught by comparing the bytes.
  EXPECT_EQ(Entries(folder_.path()), before);
  EXPECT_EQ(ReadWholeFile(Path("sky.png")), picture);
  EXPECT_EQ(ReadWholeFile(Path("night.BTG")), night);
}

INSTANTIATE_TEST_SUITE_P(
    Clashes, OutputOverAnInput,
    ::testing::Values(
        ClashCase{"OutputIsThePicture", {"convert", "sky.png", "-o", "sky.png"},
                  "sky.png would be written over the picture sky.png; nothing was converted", {}},
        ClashCase{"OutputIsAHardLinkOfThePicture", {"convert", "sky.png", "-o", "hard.png"},
                  "hard.png would be written over the picture sky.png; nothing was converted", {}},
        ClashCase{"OutputIsASymbolicLinkToThePicture", {"convert", "sky.png", "-o", "soft.png"},
                  "soft.png would be written over the picture sky.png; nothing was converted", {}},
        ClashCase{"PictureNamedLikeItsOutput", {"convert", "night.BTG"},
                  "night.BTG would be written over the picture night.BTG; nothing was converted", {}},
        ClashCase{"OutputIsStandardInputsFile", {"convert", "-", "-o", "hard.png"},
                  "hard.png would be written over the picture standard input; nothing was converted", "sky.png"},
        ClashCase{"TraceIsThePicture", {"convert", "sky.png", "--trace-file", "soft.png"},
                  "--trace-file would be written over the picture sky.png; nothing was converted", {}},
        ClashCase{"TraceIsTheOutput", {"convert", "sky.png", "-o", "out.BTG", "--trace-samples", "out.BTG"},
                  "--trace-samples names the output out.BTG too; nothing was converted", {}},
        ClashCase{"TracesShareAFile", {"convert", "sky.png", "--trace-samples", "t.txt", "--trace-file", "./t.txt"},
                  "--trace-samples and --trace-file name the same file ./t.txt; nothing was converted", {}},
        ClashCase{"ReportIsThePictureThroughALink", {"convert", "sky.png", "--report", "hard.png"},
                  "--report would be written over the picture sky.png; nothing was converted", {}},
        ClashCase{"ReportIsTheOutput", {"convert", "sky.png", "--report", "sky.BTG"},
                  "--report names the output sky.BTG too; nothing was converted", {}},
        ClashCase{"ReportIsATrace", {"convert", "sky.png", "--trace-file", "t.txt", "--report", "t.txt"},
                  "--trace-file and --report name the same file t.txt; nothing was converted", {}}),
    testing::CaseName());

// A pseudo-terminal stands for the user's screen.
class TerminalOutput : public OutputSafetyTest, public ::testing::WithParamInterface<ClashCase> {};

// Standard output is the screen side of a new pseudo-terminal, and the test holds the other side,
// where anything written to the screen can be read. square.BTG is there for the render case, which
// needs a background to read.
TEST_P(TerminalOutput, BinaryOutputIsRefused) {
  auto store = std::make_unique<mesh::MeshStore>();
  FillSquareMesh(*store);
  WriteWholeFile(Path("square.BTG"), ToByteArray(BackgroundBytes(*store)));
  int terminal = -1;
  int screen = -1;
  if (::openpty(&terminal, &screen, nullptr, nullptr, nullptr) != 0) {
    GTEST_SKIP() << "no pseudo-terminal: " << std::strerror(errno);
  }
  const QString screen_path = QString::fromLocal8Bit(::ttyname(screen));
  const QStringList before = Entries(folder_.path());

  const CliRun run = RunCli(GetParam().arguments,
                            {.folder = folder_.path(), .input_file = {}, .output_file = screen_path, .unprivileged = false});

  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.ErrorLines(), QStringList{"skyloom-cli: " + GetParam().message});
  EXPECT_EQ(Entries(folder_.path()), before);
  ::fcntl(terminal, F_SETFL, O_NONBLOCK);
  // A byte that reached the screen would make this read return 1 or more. With nothing to read,
  // the non-blocking read returns -1 at once where a blocking one would hang the test. The screen
  // is closed afterwards, so that its descriptor stays open during the read.
  char shown[64];
  EXPECT_LE(::read(terminal, shown, sizeof shown), 0) << "bytes reached the terminal";
  ::close(screen);
  ::close(terminal);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, TerminalOutput,
    ::testing::Values(
        ClashCase{"Convert", {"convert", "sky.png", "-o", "-"},
                  "Refusing to write a binary file to a terminal; redirect standard output or name a file", {}},
        ClashCase{"Render", {"render", "square.BTG", "-o", "-"},
                  "Refusing to write a binary file to a terminal; redirect standard output or name a file", {}}),
    testing::CaseName());

// Folders the user cannot list are reported with the system's reason; the rest is converted.
TEST_F(OutputSafetyTest, UnreadableFoldersAreReportedWithTheSystemsReason) {
  ASSERT_TRUE(QDir(folder_.path()).mkpath("photos/open"));
  ASSERT_TRUE(QDir(folder_.path()).mkpath("photos/locked"));
  ASSERT_TRUE(QDir(folder_.path()).mkpath("closed"));
  SavePicture(WavesPicture(40, 30), Path("photos/open/a.png"), "png");
  SavePicture(WavesPicture(40, 30), Path("photos/locked/b.png"), "png");
  SavePicture(WavesPicture(40, 30), Path("closed/c.png"), "png");
  const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  // The temporary folder is made for its owner alone, so the user nobody could not even enter it;
  // the empty name stands for that folder. Write permission is needed as well, because a.BTG is
  // written beside its picture.
  for (const char* open : {"", "photos", "photos/open"}) ASSERT_TRUE(QFile::setPermissions(Path(open), everyone));
  for (const char* shut : {"photos/locked", "closed"}) ASSERT_TRUE(QFile::setPermissions(Path(shut), {}));

  // The run has to give up its privileges: root may list a folder whatever its permission bits
  // say, and nothing would be denied.
  const CliRun run = RunCli({"convert", "photos", "closed"},
                            {.folder = folder_.path(), .input_file = {}, .output_file = {}, .unprivileged = true});
  // Permissions come back before the first check that can leave the test, or the fixture could not
  // empty these folders when it removes its own.
  for (const char* shut : {"photos/locked", "closed"}) QFile::setPermissions(Path(shut), everyone);

  if (run.exit_code == 125) GTEST_SKIP() << "cannot run as the user nobody";
  EXPECT_EQ(run.exit_code, 1);
  const QString denied = save::SystemReason(EACCES);
  // A folder that cannot be listed counts as one failed picture, whatever it holds: a.png
  // converted and two folders denied make 1 of 3, with 2 failed.
  EXPECT_EQ(run.ErrorLines(), QStringList({"skyloom-cli: photos/locked: " + denied, "skyloom-cli: closed: " + denied,
                                           "Converted 1 of 3 pictures; 2 failed"}));
  EXPECT_TRUE(QFile::exists(Path("photos/open/a.BTG")));
}

}  // namespace
}  // namespace skyloom::testing
