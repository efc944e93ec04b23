#pragma once

#include <QFile>
#include <QString>

#include <cstddef>

namespace skyloom::bench {

// A picture file mapped whole, so that the floors measure decoding and not reading.
struct MappedFile {
  explicit MappedFile(const QString& path) : file(path) {
    if (file.open(QIODevice::ReadOnly)) data = file.map(0, file.size());
  }
  QFile file;
  uchar* data = nullptr;  // null when the file cannot be opened or mapped
  [[nodiscard]] std::size_t size() const { return static_cast<std::size_t>(file.size()); }
};

}  // namespace skyloom::bench
