#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "app/common_dialog.h"
#include "app/user_messages.h"

namespace skyloom::testing {

// Answers the file dialog in place of a user: each showing takes the next answer ("" cancels).
class ScriptedChooser final : public app::FileChooser {
 public:
  explicit ScriptedChooser(QStringList answers = {}) : answers_(std::move(answers)) {}
  QString Choose(QWidget*, const app::DialogRequest& request) override {
    requests.append(request);
    return answers_.isEmpty() ? QString() : answers_.takeFirst();
  }
  void Answer(const QString& path) { answers_.append(path); }
  QList<app::DialogRequest> requests;

 private:
  QStringList answers_;
};

// Keeps the failures a command would have shown, and the sentences the message box would show.
class RecordedMessages final : public app::UserMessages {
 public:
  void ShowFailure(QWidget*, const save::Failure& failure) override {
    failures.append(failure);
    errors.append(save::FailureSentence(failure));
  }
  void ShowRefusal(QWidget*, const QString& sentence) override { errors.append(sentence); }
  QList<save::Failure> failures;
  QStringList errors;
};

}  // namespace skyloom::testing
