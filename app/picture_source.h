#pragma once

#include <QString>

#include "picture/picture_loader.h"

namespace skyloom::app {

// Where the window's pictures come from: a path in, the picture as the picture area shows it, or the
// reason it cannot be had. Load is called on a worker thread, possibly while an abandoned earlier load
// still runs on another, so it must touch no widget and be safe to run twice at once.
class PictureSource {
 public:
  virtual ~PictureSource() = default;
  [[nodiscard]] virtual picture::LoadResult Load(const QString& path) const = 0;
};

// The picture loader itself (picture::LoadPicture).
class FilePictureSource final : public PictureSource {
 public:
  [[nodiscard]] picture::LoadResult Load(const QString& path) const override { return picture::LoadPicture(path); }
};

}  // namespace skyloom::app
