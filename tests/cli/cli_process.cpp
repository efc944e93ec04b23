#include "tests/cli/cli_process.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace skyloom::testing {

QStringList CliRun::ErrorLines() const { return QString::fromUtf8(err).split(u'\n', Qt::SkipEmptyParts); }

CliRun RunCli(const QStringList& arguments, const QString& folder, const QByteArray& input) {
  QProcess process;
  if (!folder.isEmpty()) process.setWorkingDirectory(folder);
  process.start(QStringLiteral(SKYLOOM_CLI_PATH), arguments);
  CliRun run;
  if (!process.waitForStarted()) {
    ADD_FAILURE() << "skyloom-cli did not start: " << process.errorString().toStdString();
    return run;
  }
  if (!input.isEmpty()) process.write(input);
  process.closeWriteChannel();
  // Sanitized builds start slowly; a run that hangs still ends the test.
  if (!process.waitForFinished(120000)) {
    ADD_FAILURE() << "skyloom-cli did not finish";
    process.kill();
    process.waitForFinished();
  }
  run.out = process.readAllStandardOutput();
  run.err = process.readAllStandardError();
  if (process.exitStatus() == QProcess::NormalExit) run.exit_code = process.exitCode();
  return run;
}

QByteArray ReadWholeFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "cannot read " << path.toStdString();
    return {};
  }
  return file.readAll();
}

void WriteWholeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
  ASSERT_TRUE(file.flush());
}

}  // namespace skyloom::testing
