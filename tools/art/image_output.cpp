/*
 * Saves and loads pictures through Qt's image classes, handing failures back as Qt's error text
 * for the caller to report.
 */
#include "image_output.h"

#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

namespace skyloom::art {

std::optional<QString> WriteImage(const QImage& image, const QString& path, const char* format, int quality) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  QImageWriter writer(&file, format);
  writer.setQuality(quality);
  // Returning before the commit makes QSaveFile drop its temporary file, leaving any earlier
  // picture at path intact.
  if (!writer.write(image)) return writer.errorString();
  if (!file.commit()) return file.errorString();
  return std::nullopt;
}

ReadResult ReadImage(const QString& path) {
  QImageReader reader(path);
  ReadResult result{reader.read(), {}};
  if (result.image.isNull()) result.reason = reader.errorString();
  return result;
}

}  // namespace skyloom::art
