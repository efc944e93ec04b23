#pragma once

#include <QString>

#include <string_view>

namespace skyloom::cli {

// Standard output carries results; standard error carries progress, failures and summaries.
// Every write to standard output is checked, since a full disk or a closed pipe loses results.

// Writes `text` to standard output. Returns false, with the system's reason in `reason`, when
// it could not all be written.
[[nodiscard]] bool WriteStandardOutput(std::string_view text, QString& reason);

// Flushes standard output; false with the reason when that fails.
[[nodiscard]] bool FlushStandardOutput(QString& reason);

// "skyloom-cli: <message>" and a line end on standard error.
void PrintError(const QString& message);

// `text` as it is on standard error.
void PrintToStandardError(const QString& text);

// Whether standard error is a terminal, where a progress bar can be redrawn in place.
[[nodiscard]] bool StandardErrorIsTerminal();

}  // namespace skyloom::cli
