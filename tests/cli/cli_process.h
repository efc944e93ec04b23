#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace skyloom::testing {

// What one run of the built skyloom-cli gave.
struct CliRun {
  int exit_code = -1;  // -1 when it did not finish normally
  QByteArray out;      // standard output
  QByteArray err;      // standard error
  [[nodiscard]] QStringList ErrorLines() const;
};

// Runs skyloom-cli with `arguments` in `folder` (the current folder when empty), feeding `input`
// to its standard input.
[[nodiscard]] CliRun RunCli(const QStringList& arguments, const QString& folder = {}, const QByteArray& input = {});

// How a run is set up beyond its arguments.
struct CliSetUp {
  QString folder;       // where it runs; the current folder when empty
  QString input_file;   // standard input is read from this file when given
  QString output_file;  // standard output goes to this file when given (a terminal's device, say)
  // As root, the run drops to the user and group nobody, so that file permissions hold for it.
  bool unprivileged = false;
};

[[nodiscard]] CliRun RunCli(const QStringList& arguments, const CliSetUp& set_up);

// The whole content of `path`, or an empty array (and a test failure) when it cannot be read.
[[nodiscard]] QByteArray ReadWholeFile(const QString& path);

// Writes `bytes` to `path`, failing the test when that does not work.
void WriteWholeFile(const QString& path, const QByteArray& bytes);

}  // namespace skyloom::testing
