/*
 * Starts the real command-line program on a folder of 200 pictures, signals it once an output
 * exists, and checks what it leaves behind. Exit code, files in the output folder and the summary
 * on standard error must agree with each other. The signal has to land while the batch is still
 * running, so the picture count must stay large enough to outlast the first output.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <signal.h>

#include <string>

#include <gtest/gtest.h>

#include "btg/byte_source.h"
#include "btg/reader.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/test_files.h"
#include "tests/support/case_name.h"

namespace skyloom::testing {
namespace {

// The summary pattern below spells out 200, so the two must change together. File names pad the
// number to three digits.
constexpr int kPictures = 200;

struct SignalCase {
  std::string name;
  int signal_number;
  int exit_code;
};
SKYLOOM_PRINT_CASE_BY_NAME(SignalCase)

class InterruptedBatch : public ::testing::TestWithParam<SignalCase> {};

// A batch stopped once its first output is there: the outputs written are whole, no temporary
// file is left, and the summary says how many were converted of how many.
TEST_P(InterruptedBatch, LeavesOnlyWholeOutputsAndSaysWhatWasDone) {
  QTemporaryDir folder;
  const QDir dir(folder.path());
  ASSERT_TRUE(dir.mkpath("photos"));
  SavePicture(WavesPicture(640, 480), folder.filePath("photos/p000.png"), "png");
  for (int k = 1; k < kPictures; ++k) {
    // Copying one encoded picture 199 times is cheaper than encoding 200.
    ASSERT_TRUE(QFile::copy(folder.filePath("photos/p000.png"), folder.filePath(QString("photos/p%1.png").arg(k, 3, 10, QChar('0')))));
  }

  QProcess process;
  process.setWorkingDirectory(folder.path());
  process.start(QStringLiteral(SKYLOOM_CLI_PATH), {"convert", "photos", "-d", "out", "-j", "2"});
  ASSERT_TRUE(process.waitForStarted());
  // Waits for the first output, then stops the run with the signal.
  for (int wait = 0; wait < 60000 && QDir(folder.filePath("out")).entryList({"*.BTG"}, QDir::Files).isEmpty(); wait += 2) {
    QThread::msleep(2);
  }
  ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), GetParam().signal_number), 0);
  ASSERT_TRUE(process.waitForFinished(120000));

  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  // Shell convention is 128 plus the signal number: SIGINT is 2, giving 130, and SIGTERM is 15,
  // giving 143. NormalExit above means the program caught the signal and exited by itself.
  EXPECT_EQ(process.exitCode(), GetParam().exit_code);
  // Hidden entries are listed too, so a temporary file with a leading dot would fail the suffix
  // check.
  const QStringList written = QDir(folder.filePath("out")).entryList(QDir::Files | QDir::Hidden);
  for (const QString& name : written) {
    EXPECT_TRUE(name.endsWith(".BTG")) << "left behind: " << name.toStdString();
    const QByteArray bytes = ReadWholeFile(folder.filePath("out/" + name));
    // The span borrows from bytes, which must outlive the source.
    btg::SpanSource source(std::as_bytes(std::span(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
    EXPECT_TRUE(btg::ReadBackground(source).Valid()) << name.toStdString();
  }
  const QString err = QString::fromUtf8(process.readAllStandardError());
  const QRegularExpressionMatch summary =
      QRegularExpression("^Stopped: converted (\\d+) of 200 pictures; (\\d+) not converted\\n$").match(err);
  ASSERT_TRUE(summary.hasMatch()) << err.toStdString();
  const int converted = summary.captured(1).toInt();
  EXPECT_EQ(converted, written.size());
  EXPECT_GE(converted, 1);
  EXPECT_LT(converted, kPictures) << "the run ended before the signal came";
  EXPECT_EQ(converted + summary.captured(2).toInt(), kPictures);
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedBatch,
                         ::testing::Values(SignalCase{"CtrlC", SIGINT, 130}, SignalCase{"Terminate", SIGTERM, 143}),
                         CaseName{});

}  // namespace
}  // namespace skyloom::testing
