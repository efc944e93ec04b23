/*
 * Starts the built command line tool as a child process for the tests and collects its exit code
 * and both output streams. Both RunCli forms end in Run, which applies the set-up before starting
 * the child, feeds and closes its input, waits, and only then reads the output. Two file helpers
 * report their own failures to the running test.
 */
#include "tests/cli/cli_process.h"

#include <QFile>
#include <QProcess>

#include <grp.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace skyloom::testing {

QStringList CliRun::ErrorLines() const { return QString::fromUtf8(err).split(u'\n', Qt::SkipEmptyParts); }

namespace {

CliRun Run(const QStringList& arguments, const CliSetUp& set_up, const QByteArray& input) {
  QProcess process;
  if (!set_up.folder.isEmpty()) process.setWorkingDirectory(set_up.folder);
  if (!set_up.input_file.isEmpty()) process.setStandardInputFile(set_up.input_file);
  if (!set_up.output_file.isEmpty()) process.setStandardOutputFile(set_up.output_file);
  if (set_up.unprivileged && ::geteuid() == 0) {
    // Runs in the child before the tool is executed, so the test process keeps its own rights.
    // Groups must go first, because after setuid the child may no longer change them.
    process.setChildProcessModifier([] {
      // 65534 is nobody; a child that cannot drop its rights must not run as root.
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(125);
    });
  }
  process.start(QStringLiteral(SKYLOOM_CLI_PATH), arguments);
  CliRun run;
  if (!process.waitForStarted()) {
    ADD_FAILURE() << "skyloom-cli did not start: " << process.errorString().toStdString();
    return run;
  }
  if (!input.isEmpty()) process.write(input);
  // Gives the child its end of input; without it a command reading standard input would wait
  // forever.
  process.closeWriteChannel();
  // Sanitized builds start slowly; a run that hangs still ends the test.
  if (!process.waitForFinished(120000)) {
    ADD_FAILURE() << "skyloom-cli did not finish";
    process.kill();
    process.waitForFinished();
  }
  run.out = process.readAllStandardOutput();
  run.err = process.readAllStandardError();
  // A crash or the kill above leaves the exit code at -1.
  if (process.exitStatus() == QProcess::NormalExit) run.exit_code = process.exitCode();
  return run;
}

}  // namespace

CliRun RunCli(const QStringList& arguments, const QString& folder, const QByteArray& input) {
  return Run(arguments, CliSetUp{.folder = folder, .input_file = {}, .output_file = {}, .unprivileged = false}, input);
}

CliRun RunCli(const QStringList& arguments, const CliSetUp& set_up) { return Run(arguments, set_up, {}); }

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
