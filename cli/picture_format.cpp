/*
 * Opens a picture, takes in its bytes and names the format they match.
 */
#include "cli/picture_format.h"

#include <QFile>

#include "picture/format_table.h"
#include "picture/picture_bytes.h"
#include "picture/picture_loader.h"

namespace skyloom::cli {

QString PictureFormatName(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  picture::PictureBytes bytes;
  // Read returns something on failure, so a true result leaves nothing to probe.
  if (bytes.Read(file, picture::kDecodeMemoryLimit)) return {};
  const picture::FormatProbe probe(bytes.Data());
  return picture::FormatName(picture::FormatOf(probe), probe);
}

}  // namespace skyloom::cli
