#pragma once

#include <QFrame>

#include "mesh/raster_surface.h"
#include "picture/pipeline/raster.h"

namespace skyloom::app {

// The picture area `Image1`: shows the raster surface one to one inside a single-line border
// drawn around it, so the border neither covers nor shifts a pixel of the picture.
class PictureArea final : public QFrame {
 public:
  // `area_top_left` is where the first picture pixel goes in the parent's coordinates.
  PictureArea(QWidget* parent, mesh::Point area_top_left);

  [[nodiscard]] mesh::RasterSurface& surface() { return surface_; }
  [[nodiscard]] const mesh::RasterSurface& surface() const { return surface_; }

  // What the area displays, as an image (a copy).
  [[nodiscard]] QImage DisplayedImage() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  [[nodiscard]] QImage View() const;

  mesh::RasterSurface surface_;
};

// Makes a 640 x 480 picture, as the loader gives it, the surface's picture; the area is redrawn with it.
void SetPicture(PictureArea& area, const picture::Raster& picture);

}  // namespace skyloom::app
