#pragma once

#include <QString>
#include <QTemporaryDir>

namespace skyloom::testing {

// The program's tests never read or write the user's own settings: for the whole test program the
// per-user settings store lives in a temporary folder (settings_sandbox.cpp). A ScopedSettingsFolder
// moves it to an empty folder of its own for as long as it lives, then back to that sandbox.
class ScopedSettingsFolder {
 public:
  ScopedSettingsFolder();
  ~ScopedSettingsFolder();
  ScopedSettingsFolder(const ScopedSettingsFolder&) = delete;
  ScopedSettingsFolder& operator=(const ScopedSettingsFolder&) = delete;

  [[nodiscard]] bool IsValid() const { return folder_.isValid(); }
  [[nodiscard]] QString FilePath(const QString& name) const { return folder_.filePath(name); }

 private:
  QTemporaryDir folder_;
};

}  // namespace skyloom::testing
