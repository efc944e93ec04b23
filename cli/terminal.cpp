/*
 * Wraps the C standard streams for the command-line tool. Writes to standard output go through
 * stdio's buffer, so success is certain only after the flush; messages for standard error are
 * built up by PrintFailure and PrintError and end in PrintToStandardError.
 */
#include "cli/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace skyloom::cli {

using save::SystemReason;

bool WriteStandardOutput(std::string_view text, QString& reason) {
  if (text.empty()) return true;
  // Cleared first so that an old error is not reported; EIO stands in when stdio fails without
  // setting errno.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
    reason = SystemReason(errno != 0 ? errno : EIO);
    return false;
  }
  return true;
}

bool FlushStandardOutput(QString& reason) {
  errno = 0;
  // The stream's error flag is sticky, so this also catches an earlier write that failed.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    reason = SystemReason(errno != 0 ? errno : EIO);
    return false;
  }
  return true;
}

std::optional<save::Failure> WriteAndFlushStandardOutput(std::string_view text) {
  QString reason;
  // The flush is skipped after a failed write, so the reason stays that of the first failure.
  if (WriteStandardOutput(text, reason) && FlushStandardOutput(reason)) return std::nullopt;
  return save::Failure{save::Action::kWriteStandardOutput, {}, reason};
}

void PrintFailure(const QString& subject, const save::Failure& failure) {
  PrintError(save::FailureLine(subject, failure));
}

void PrintError(const QString& message) { PrintToStandardError(QStringLiteral("skyloom-cli: ") + message + u'\n'); }

void PrintToStandardError(const QString& text) {
  // Nowhere is left to report a failing standard error.
  const QByteArray bytes = text.toUtf8();
  (void)std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
  (void)std::fflush(stderr);
}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

int StandardErrorColumns() {
  winsize size{};
  // The call can succeed and still report a width of 0, which counts as unknown.
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
  return size.ws_col;
}

}  // namespace skyloom::cli
