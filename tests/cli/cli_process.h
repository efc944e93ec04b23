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

// The whole content of `path`, or an empty array (and a test failure) when it cannot be read.
[[nodiscard]] QByteArray ReadWholeFile(const QString& path);

// Writes `bytes` to `path`, failing the test when that does not work.
void WriteWholeFile(const QString& path, const QByteArray& bytes);

}  // namespace skyloom::testing
