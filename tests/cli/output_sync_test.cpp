#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "mesh/mesh_store.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/test_files.h"

namespace skyloom::testing {
namespace {

// The calls of a skyloom-cli run that decide what a power cut leaves, seen from outside the
// program by strace, in the order made: "flush", "name FILE" (a link or rename that gives an
// output its name, FILE as the program passed it), "sync FOLDER" (the folder's path, links
// followed) and "summary" for the line that reports the outputs done.
class TracedRun {
 public:
  // Runs in `folder`; nothing is recorded when strace is missing or may not trace here.
  TracedRun(const QStringList& arguments, const QString& folder) {
    const QString strace = QStandardPaths::findExecutable("strace");
    if (strace.isEmpty()) return;
    const QString log = folder + "/strace.log";
    QProcess process;
    process.setWorkingDirectory(folder);
    // The leak checker of a sanitized build refuses to run under a tracer.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":detect_leaks=0");
    process.setProcessEnvironment(environment);
    process.start(strace, QStringList{"-y", "-qq", "-e", "signal=none", "-e",
                                      "trace=fdatasync,fsync,linkat,rename,renameat2,write", "-o", log,
                                      QStringLiteral(SKYLOOM_CLI_PATH)} +
                              arguments);
    if (!process.waitForStarted() || !process.waitForFinished(120000)) return;
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0) return;
    traced_ = true;
    exit_code_ = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    err_ = QString::fromUtf8(process.readAllStandardError());
    const QRegularExpression flush(R"re(^fdatasync\()re");
    const QRegularExpression name(R"re(^(?:linkat|rename|renameat2)\(.*"([^"]*\.BTG)"(?:, [A-Z_]+)?\) = 0$)re");
    const QRegularExpression sync(R"re(^fsync\(\d+<([^>]*)>\) = 0$)re");
    const QRegularExpression summary(R"re(^write\(2(?:<[^>]*>)?, "Converted )re");
    for (const QByteArray& raw : file.readAll().split('\n')) {
      const QString line = QString::fromUtf8(raw);
      if (flush.match(line).hasMatch()) calls_.append("flush");
      if (auto found = name.match(line); found.hasMatch()) calls_.append("name " + found.captured(1));
      if (auto found = sync.match(line); found.hasMatch()) calls_.append("sync " + found.captured(1));
      if (summary.match(line).hasMatch()) calls_.append("summary");
    }
    QFile::remove(log);
  }

  [[nodiscard]] int ExitCode() const { return exit_code_; }
  [[nodiscard]] const QString& Err() const { return err_; }
  [[nodiscard]] bool Traced() const { return traced_; }
  [[nodiscard]] const QStringList& Calls() const { return calls_; }

 private:
  bool traced_ = false;
  int exit_code_ = -1;
  QString err_;
  QStringList calls_;
};

class OutputSyncTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.isValid()); }
  QString Path(const QString& name) const { return folder_.filePath(name); }
  // The folder as strace shows it, its links followed.
  QString Real(const QString& name) const { return QFileInfo(Path(name)).canonicalFilePath(); }
  QTemporaryDir folder_;
};

// Every output is on the disk before it has its name; every output folder is synced once, after
// the last name and before the summary says the pictures are converted.
TEST_F(OutputSyncTest, BatchSyncsEachOutputFolderOnceBeforeItsSummary) {
  ASSERT_TRUE(QDir(folder_.path()).mkpath("photos/sub"));
  ASSERT_TRUE(QDir(folder_.path()).mkpath("out"));
  for (const QString name : {"photos/a.png", "photos/b.png", "photos/sub/c.png"}) {
    SavePicture(WavesPicture(40, 30), Path(name), "png");
  }
  WriteWholeFile(Path("out/a.BTG"), "replaced");

  const TracedRun run({"convert", "photos", "-d", "out", "-j", "1"}, folder_.path());

  if (!run.Traced()) GTEST_SKIP() << "strace is not installed or may not trace here";
  ASSERT_EQ(run.ExitCode(), 0) << run.Err().toStdString();
  const QStringList& calls = run.Calls();
  const auto is_name = [](const QString& call) { return call.startsWith("name "); };
  QStringList names;
  qsizetype last_name = -1;
  for (qsizetype k = 0; k < calls.size(); ++k) {
    if (!is_name(calls[k])) continue;
    names.append(calls[k]);
    EXPECT_TRUE(calls.mid(last_name + 1, k - last_name - 1).contains("flush"))
        << calls[k].toStdString() << " without a flush since the name before: " << calls.join(", ").toStdString();
    last_name = k;
  }
  EXPECT_EQ(names, QStringList({"name out/a.BTG", "name out/b.BTG", "name out/sub/c.BTG"}))
      << calls.join(", ").toStdString();
  EXPECT_EQ(calls.mid(last_name + 1), QStringList({"sync " + Real("out"), "sync " + Real("out/sub"), "summary"}))
      << calls.join(", ").toStdString();
}

// One picture, one output folder, made by the run: the folder's new name is synced in the folder
// that holds it, and the output's name in it.
TEST_F(OutputSyncTest, SinglePictureSyncsItsNewFolderAndItsOutput) {
  SavePicture(WavesPicture(40, 30), Path("sky.png"), "png");

  const TracedRun run({"convert", "sky.png", "-o", "made/sky.BTG"}, folder_.path());

  if (!run.Traced()) GTEST_SKIP() << "strace is not installed or may not trace here";
  ASSERT_EQ(run.ExitCode(), 0) << run.Err().toStdString();
  EXPECT_EQ(run.Calls(), QStringList({"sync " + Real(""), "flush", "name made/sky.BTG", "sync " + Real("made"),
                                      "summary"}));
}

}  // namespace
}  // namespace skyloom::testing
