#pragma once

#include <QString>

namespace skyloom::save {

// What the program was doing when a failure stopped it.
enum class Action {
  kLoad,                 // loading a picture
  kRead,                 // reading a background file or a folder
  kSave,                 // writing an output file
  kMakeFolder,           // making the folder an output goes into
  kSyncFolder,           // putting the names of outputs in a folder on the disk
  kWriteStandardOutput,  // `path` is then empty
};

// One failure, as every command reports it: what failed, on which file, and why. `reason` is the
// system's or the library's own sentence where there is one ("No space left on device"), the
// program's otherwise; it follows the message style below.
struct Failure {
  Action action;
  QString path;  // as the user named it
  QString reason;
};

// Every message the program shows, in the window or on the terminal, is one sentence that starts
// with a capital letter, unless its first word is written as the user types it (an option such as
// -o, a command such as convert, a file name), and has no final full stop. The terminal puts
// "skyloom-cli: " before it, and the name of the file it concerns where there is one.

// `sentence`, a library's own (a parser's error text, say), in that style: its first letter made a
// capital, a final full stop dropped.
[[nodiscard]] QString InMessageStyle(QString sentence);

// "Cannot save /home/me/beach.BTG: No space left on device", "Cannot write to standard output:
// Broken pipe": the sentence the window shows in its message box.
[[nodiscard]] QString FailureSentence(const Failure& failure);

// The terminal's line (without the program's name) for a failure met while working on `subject`,
// the input as it is shown, or empty when the failure belongs to no input: "<subject>: " and then
// FailureAfterSubject, or the sentence alone without a subject.
[[nodiscard]] QString FailureLine(const QString& subject, const Failure& failure);

// What follows "<subject>: " on that line: the reason alone when the failure is loading or reading
// the subject itself ("beach.jpg: Permission denied"), the sentence otherwise ("beach.jpg: Cannot
// save beach.BTG: No space left on device").
[[nodiscard]] QString FailureAfterSubject(const QString& subject, const Failure& failure);

// The system's sentence for an errno value, as Qt gives it for its own files.
[[nodiscard]] QString SystemReason(int error_number);

}  // namespace skyloom::save
