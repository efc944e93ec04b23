#pragma once

#include <QString>

#include <optional>
#include <string_view>

#include "save/failure.h"

namespace skyloom::cli {

// Standard output carries results; standard error carries progress, failures and summaries.
// Every write to standard output is checked, since a full disk or a closed pipe loses results.

// Writes `text` to standard output. Returns false, with the system's reason in `reason`, when
// it could not all be written.
[[nodiscard]] bool WriteStandardOutput(std::string_view text, QString& reason);

// Flushes standard output; false with the reason when that fails.
[[nodiscard]] bool FlushStandardOutput(QString& reason);

// Writes `text` to standard output and flushes it; the failure when that does not work.
[[nodiscard]] std::optional<save::Failure> WriteAndFlushStandardOutput(std::string_view text);

// "skyloom-cli: <message>" and a line end on standard error.
void PrintError(const QString& message);

// The failure's line (save::FailureLine) for `subject`, the input as it is shown (may be empty).
void PrintFailure(const QString& subject, const save::Failure& failure);

// `text` as it is on standard error.
void PrintToStandardError(const QString& text);

// Whether standard output is a terminal, where binary output would garble the screen.
[[nodiscard]] bool StandardOutputIsTerminal();

// Whether standard error is a terminal, where a progress bar can be redrawn in place.
[[nodiscard]] bool StandardErrorIsTerminal();

// The width of the terminal on standard error, read anew at every call so that a resized window
// is followed; 80 when it cannot be told.
[[nodiscard]] int StandardErrorColumns();

}  // namespace skyloom::cli
