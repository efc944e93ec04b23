/*
 * Reads and draws one SVG drawing with Qt Svg in a single call, painting over what the canvas
 * holds without clearing it first.
 */
#include "picture/svg_renderer_module.h"

#include <QPainter>
#include <QRectF>
#include <QSvgRenderer>

bool SkyloomDrawSvg(const QByteArray& text, QSize* default_size, QImage* canvas) {
  QSvgRenderer renderer(text);
  if (!renderer.isValid()) return false;
  *default_size = renderer.defaultSize();
  renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
  QPainter painter(canvas);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(canvas->size())));
  return true;
}
