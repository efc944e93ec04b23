#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace skyloom::art {

// Writes image to path in format ("jpeg", "png", "ico") through a temporary file that replaces path only once
// everything is written. quality is the encoder's 0..100 setting, or -1 for its default.
// Returns the reason when the file could not be written.
[[nodiscard]] std::optional<QString> WriteImage(const QImage& image, const QString& path, const char* format,
                                                int quality);

struct ReadResult {
  QImage image;  // null when the file could not be read
  QString reason;
};

ReadResult ReadImage(const QString& path);

}  // namespace skyloom::art
