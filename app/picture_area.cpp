#include "app/picture_area.h"

#include <QImage>
#include <QPainter>

namespace skyloom::app {
namespace {

constexpr int kBorder = 1;

}  // namespace

PictureArea::PictureArea(QWidget* parent, mesh::Point area_top_left) : QFrame(parent), surface_(area_top_left) {
  setObjectName(QStringLiteral("Image1"));
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(kBorder);
  setGeometry(area_top_left.x - kBorder, area_top_left.y - kBorder, mesh::kPictureWidth + 2 * kBorder,
              mesh::kPictureHeight + 2 * kBorder);
  // The area only shows the picture; it takes no mouse input.
  setEnabled(false);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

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

void SetPicture(PictureArea& area, const QImage& picture) {
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  Q_ASSERT(rgb.width() == mesh::kPictureWidth && rgb.height() == mesh::kPictureHeight);
  std::vector<mesh::RasterSurface::Pixel> pixels(std::size_t{mesh::kPictureWidth} * mesh::kPictureHeight);
  for (int y = 0; y < mesh::kPictureHeight; ++y) {
    const auto* row = reinterpret_cast<const mesh::RasterSurface::Pixel*>(rgb.constScanLine(y));
    std::copy(row, row + mesh::kPictureWidth, pixels.begin() + std::ptrdiff_t{y} * mesh::kPictureWidth);
  }
  area.surface().SetPicture(pixels);
  area.update();
}

}  // namespace skyloom::app
