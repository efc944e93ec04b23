/*
 * Keeps the program's settings in temporary folders while tests run. A global environment makes
 * one folder before the first test and deletes it after the last; in between, a
 * ScopedSettingsFolder can redirect the same process-wide QSettings path for its lifetime.
 */
#include "tests/app/settings_sandbox.h"

#include <memory>

#include <QSettings>

#include <gtest/gtest.h>

namespace skyloom::testing {
namespace {

void PointSettingsAt(const QString& path) {
  // The path counts only for QSettings objects created after this call; one built earlier keeps
  // its old file.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
}

class SettingsSandbox final : public ::testing::Environment {
 public:
  static QString Path() { return folder_ ? folder_->path() : QString(); }

  void SetUp() override {
    folder_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(folder_->isValid()) << folder_->errorString().toStdString();
    PointSettingsAt(folder_->path());
  }
  void TearDown() override { folder_.reset(); }

 private:
  static inline std::unique_ptr<QTemporaryDir> folder_;
};

// Registered before main runs, so the sandbox is in place before any test of the program starts.
[[maybe_unused]] const auto* const kSandbox = ::testing::AddGlobalTestEnvironment(new SettingsSandbox);

}  // namespace

ScopedSettingsFolder::ScopedSettingsFolder() {
  if (folder_.isValid()) PointSettingsAt(folder_.path());
}

// Goes back to the sandbox's folder, not to whichever path was set before this object.
ScopedSettingsFolder::~ScopedSettingsFolder() { PointSettingsAt(SettingsSandbox::Path()); }

}  // namespace skyloom::testing
