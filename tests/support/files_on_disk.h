#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace skyloom::testing {

// The whole content of the file at `path`; a test failure (and no bytes) when it cannot be read.
inline QByteArray ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "cannot read " << path.toStdString() << ": " << file.errorString().toStdString();
    return {};
  }
  return file.readAll();
}

// Writes `bytes` as the whole file at `path`, failing the test when it cannot.
inline void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << file.errorString().toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
  ASSERT_TRUE(file.flush());
}

// Every entry of `folder`, hidden ones and special files included, by name: a leftover temporary
// file shows here.
inline QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The node at `path` itself, links not followed.
inline struct stat NodeStatus(const QString& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
  return status;
}

}  // namespace skyloom::testing
