#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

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
                         testing::CaseName());

struct SecondSignalCase {
  std::string name;
  int first;
  int second;
};
SKYLOOM_PRINT_CASE_BY_NAME(SecondSignalCase)

// Whether `signal_number` waits to be delivered to the process `process`, which has not ended.
bool Pending(pid_t process, int signal_number) {
  QFile status(QStringLiteral("/proc/%1/status").arg(process));
  if (!status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : status.readAll().split('\n')) {
    // An ended process keeps the signal that ended it among its pending ones.
    if (line.startsWith("State:") && (line.contains('Z') || line.contains('X'))) return false;
    if (!line.startsWith("ShdPnd:") && !line.startsWith("SigPnd:")) continue;
    if ((line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal_number - 1)) & 1U) return true;
  }
  return false;
}

// Sends `signal_number` to `process` and waits until the process has taken it: two signals sent
// at once could arrive as one.
void Deliver(pid_t process, int signal_number) {
  ASSERT_EQ(::kill(process, signal_number), 0);
  for (int wait = 0; wait < 20000 && Pending(process, signal_number); ++wait) QThread::msleep(1);
}

class SecondSignal : public ::testing::TestWithParam<SecondSignalCase> {};

// A run held in the write of its output, to a pipe that is never read, takes the first signal as a
// request to stop; a second, of either kind, ends it at once, as the signal would without it.
TEST_P(SecondSignal, EndsTheRunAtOnce) {
  QTemporaryDir folder;
  SavePicture(WavesPicture(40, 30), folder.filePath("sky.png"), "png");
  const QByteArray pipe = QFile::encodeName(folder.filePath("pipe"));
  ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
  const int reader = ::open(pipe.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  QProcess process;
  process.setWorkingDirectory(folder.path());
  process.start(QStringLiteral(SKYLOOM_CLI_PATH), {"convert", "sky.png", "-o", "pipe"});
  ASSERT_TRUE(process.waitForStarted());

  // The first bytes in the pipe: the program is in the write, which the pipe holds back at 64 KiB
  // of the file's 93 740 bytes.
  pollfd readable{reader, POLLIN, 0};
  ASSERT_EQ(::poll(&readable, 1, 120000), 1);
  ASSERT_TRUE(readable.revents & POLLIN);
  const auto program = static_cast<pid_t>(process.processId());
  Deliver(program, GetParam().first);
  Deliver(program, GetParam().second);
  const bool ended = process.waitForFinished(30000);
  if (!ended) process.kill();
  process.waitForFinished();
  ::close(reader);

  ASSERT_TRUE(ended) << "the program still ran after the second signal";
  EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
  EXPECT_EQ(process.exitCode(), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Signals, SecondSignal,
                         ::testing::Values(SecondSignalCase{"CtrlCTwice", SIGINT, SIGINT},
                                           SecondSignalCase{"TerminateTwice", SIGTERM, SIGTERM},
                                           SecondSignalCase{"CtrlCThenTerminate", SIGINT, SIGTERM},
                                           SecondSignalCase{"TerminateThenCtrlC", SIGTERM, SIGINT}),
                         testing::CaseName());

}  // namespace
}  // namespace skyloom::testing
