/*
 * Fits the wireframe painter and Qt's image writers to the two function pointers that render
 * calls, wrapping the caller's pixels in a QImage for both.
 */
#include "cli/render_qt_gui.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include "cli/background_image.h"

namespace skyloom::cli {
namespace {

// The pixels as an image that shares them, 0xffRRGGBB being RGB32.
QImage Shared(PixelRows pixels) {
  // The pointer must stay non-const: over const data QImage copies before painting, and the wires
  // would never reach the caller's pixels.
  return QImage(reinterpret_cast<uchar*>(pixels.first), pixels.width, pixels.height,
                static_cast<qsizetype>(pixels.width) * 4, QImage::Format_RGB32);
}

void DrawWires(PixelRows pixels, const btg::BackgroundFile& file, int scale) {
  QImage image = Shared(pixels);
  DrawWireframe(image, file, scale);
}

std::variant<QByteArray, QString> Encode(PixelRows pixels, const QByteArray& format) {
  QByteArray encoded;
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (!writer.write(Shared(pixels))) return writer.errorString();
  return encoded;
}

}  // namespace

const QtGuiDrawing kRenderQtGui = {DrawWires, Encode};

}  // namespace skyloom::cli
