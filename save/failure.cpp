/*
 * Turns a Failure into text for the user. FailureLine puts the subject first and
 * FailureAfterSubject supplies the rest, falling back on FailureSentence unless the subject itself
 * could not be loaded or read. The last two functions word a library's text and an errno value.
 */
#include "save/failure.h"

#include <cstring>

namespace skyloom::save {

QString FailureSentence(const Failure& failure) {
  switch (failure.action) {
    case Action::kLoad:
      // One arg call fills both places, so a path such as a%2.jpg keeps its %2 instead of taking
      // the reason there.
      return QStringLiteral("Cannot load %1: %2").arg(failure.path, failure.reason);
    case Action::kRead:
      return QStringLiteral("Cannot read %1: %2").arg(failure.path, failure.reason);
    case Action::kSave:
      return QStringLiteral("Cannot save %1: %2").arg(failure.path, failure.reason);
    case Action::kMakeFolder:
      return QStringLiteral("Cannot make the folder %1: %2").arg(failure.path, failure.reason);
    case Action::kSyncFolder:
      return QStringLiteral("Cannot sync the folder %1, so what was saved in it may not survive a power cut: %2")
          .arg(failure.path, failure.reason);
    case Action::kWriteStandardOutput:
      return QStringLiteral("Cannot write to standard output: %1").arg(failure.reason);
  }
  return failure.reason;
}

QString FailureAfterSubject(const QString& subject, const Failure& failure) {
  // The paths are compared as text: ./a.jpg against a.jpg gives the full sentence.
  const bool about_the_subject = (failure.action == Action::kLoad || failure.action == Action::kRead) &&
                                 failure.path == subject;
  return about_the_subject ? failure.reason : FailureSentence(failure);
}

QString FailureLine(const QString& subject, const Failure& failure) {
  if (subject.isEmpty()) return FailureSentence(failure);
  return subject + QStringLiteral(": ") + FailureAfterSubject(subject, failure);
}

QString InMessageStyle(QString sentence) {
  // A lone "." becomes empty here, so emptiness is tested only afterwards.
  if (sentence.endsWith(u'.')) sentence.chop(1);
  if (!sentence.isEmpty()) sentence[0] = sentence[0].toUpper();
  return sentence;
}

QString SystemReason(int error_number) { return QString::fromLocal8Bit(std::strerror(error_number)); }

}  // namespace skyloom::save
