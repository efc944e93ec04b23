/*
 * Paints the surface's displayed pixels straight from its memory inside a thin frame; a new
 * picture is written to the surface first, then a repaint is requested.
 */
#include "app/picture_area.h"

#include <QImage>
#include <QPainter>

#include "picture/surface_picture.h"

namespace skyloom::app {
namespace {

constexpr int kBorder = 1;

}  // namespace

PictureArea::PictureArea(QWidget* parent, mesh::Point area_top_left) : QFrame(parent), surface_(area_top_left) {
  setObjectName(QStringLiteral("Image1"));
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(kBorder);
  // With the picture at (10, 20) the frame starts at (9, 19), so contentsRect begins at the
  // picture's first pixel.
  setGeometry(area_top_left.x - kBorder, area_top_left.y - kBorder, mesh::kPictureWidth + 2 * kBorder,
              mesh::kPictureHeight + 2 * kBorder);
  // The area only shows the picture; it takes no mouse input.
  setEnabled(false);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// The image borrows the surface's pixels, so it must not outlive them; DisplayedImage makes a deep
// copy for callers.
QImage PictureArea::View() const {
  const auto pixels = surface_.Displayed();
  return QImage(reinterpret_cast<const uchar*>(pixels.data()), mesh::kPictureWidth, mesh::kPictureHeight,
                mesh::kPictureWidth * static_cast<int>(sizeof(mesh::RasterSurface::Pixel)), QImage::Format_RGB32);
}

QImage PictureArea::DisplayedImage() const { return View().copy(); }

void PictureArea::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  painter.drawImage(contentsRect().topLeft(), View());
}

void SetPicture(PictureArea& area, const picture::Raster& picture) {
  picture::SetSurfacePicture(area.surface(), picture, nullptr);
  area.update();
}

}  // namespace skyloom::app
