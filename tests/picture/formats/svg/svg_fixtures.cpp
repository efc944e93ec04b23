/*
 * Builds SVG drawings and PNG pictures in memory as bytes, for tests to load or draw. The drawings
 * get their outer text from SvgDrawing, while ImageOver and DataUrl put a picture or another
 * drawing inside one. Nothing is read from disk or kept between calls, so the same arguments give
 * the same bytes.
 */
#include "tests/picture/formats/svg/svg_fixtures.h"

#include <QtEndian>

#include <zlib.h>

namespace skyloom::testing {
namespace {

void AppendChunk(QByteArray* png, const char* type, const QByteArray& data) {
  char length[4];
  qToBigEndian(quint32(data.size()), length);
  png->append(length, 4);
  // The checksum covers the type and the data but not the length, so these two are joined first.
  const QByteArray typed = QByteArray(type) + data;
  png->append(typed);
  char crc[4];
  qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))), crc);
  png->append(crc, 4);
}

}  // namespace

QByteArray SvgDrawing(const char* view_box, const QByteArray& body) {
  return QByteArray("<?xml version=\"1.0\"?>\n<!-- made for a test -->\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" viewBox=\"") +
         view_box + "\">\n" + body + "</svg>\n";
}

QByteArray DataUrl(const QByteArray& bytes, const char* type) {
  return QByteArray("data:") + type + ";base64," + bytes.toBase64();
}

// The address goes between single quotes unescaped, so it must hold no quote; base64 has none.
QByteArray ImageOver(int width, int height, const QByteArray& address) {
  return "<image width='" + QByteArray::number(width) + "' height='" + QByteArray::number(height) +
         "' preserveAspectRatio='none' xlink:href='" + address + "'/>";
}

// Depth 0 gives the innermost drawing alone, for callers that wrap it themselves. Each level
// encodes the whole drawing so far, so the text grows by at least a third.
QByteArray NestedDrawingNaming(const QByteArray& file, int depth) {
  QByteArray drawing =
      SvgDrawing("0 0 40 30", ImageOver(40, 30, file) + "<rect width='20' height='30' fill='#2040E0'/>");
  for (int level = 0; level < depth; ++level) {
    drawing = SvgDrawing("0 0 40 30", ImageOver(40, 30, DataUrl(drawing, "image/svg+xml")));
  }
  return drawing;
}

QByteArray BlackPng(int side) {
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  // The bytes left at zero choose grey, the standard compression and filtering, and no
  // interlacing.
  QByteArray header(13, '\0');
  qToBigEndian(quint32(side), header.data());
  qToBigEndian(quint32(side), header.data() + 4);
  header[8] = 1;  // bits a pixel, grey
  AppendChunk(&png, "IHDR", header);
  // A row is one filter byte and its bits rounded up to whole bytes: 5600 pixels take 1 + 700.
  // Zero bits are black.
  const QByteArray rows(qsizetype(side) * (1 + (side + 7) / 8), '\0');
  QByteArray packed(qsizetype(compressBound(uLong(rows.size()))), '\0');
  // Holds the room available going in and the bytes written coming out, which the resize then cuts
  // to.
  uLongf packed_size = uLongf(packed.size());
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(rows.constData()),
            uLong(rows.size()), 9);
  packed.resize(qsizetype(packed_size));
  AppendChunk(&png, "IDAT", packed);
  AppendChunk(&png, "IEND", {});
  return png;
}

QByteArray InlinePictures(int count, int side) {
  const QByteArray picture = DataUrl(BlackPng(side), "image/png");
  QByteArray body;
  for (int k = 0; k < count; ++k) body += ImageOver(4, 3, picture);
  return SvgDrawing("0 0 4 3", body);
}

QByteArray ScatteredPath(int segments) {
  QByteArray path = "M0 0";
  unsigned seed = 1;
  for (int segment = 0; segment < segments; ++segment) {
    // Unsigned arithmetic wraps, so the points are the same on each run. The low bits of such a
    // generator repeat soon and are shifted out; the first point is 254, 272.
    seed = seed * 1103515245u + 12345u;
    const unsigned x = (seed >> 8) % 640;
    seed = seed * 1103515245u + 12345u;
    const unsigned y = (seed >> 8) % 480;
    path += " L" + QByteArray::number(x) + ' ' + QByteArray::number(y);
  }
  return path;
}

// A path in defs is not drawn itself, so only the copies are.
QByteArray StrokedPathCopied(int segments, int width, int copies) {
  return SvgDrawing("0 0 640 480", "<defs><path id='p' d='" + ScatteredPath(segments) +
                                       "' stroke='black' stroke-width='" + QByteArray::number(width) +
                                       "' stroke-linejoin='round' fill='red' fill-rule='evenodd' opacity='0.5'/>"
                                       "</defs>" +
                                       QByteArray("<use xlink:href='#p'/>").repeated(copies));
}

QByteArray BlurredOverTheArea(int elements, int passes) {
  // The region is in user space, so each small square costs a blur of 640 x 480. Each pass blurs
  // the result of the one before.
  QByteArray body = "<filter id='b' filterUnits='userSpaceOnUse' x='0' y='0' width='640' height='480'>" +
                    QByteArray("<feGaussianBlur stdDeviation='3'/>").repeated(passes) + "</filter>";
  for (int k = 0; k < elements; ++k) {
    // The remainders keep the squares inside the view box: x is at most 618, and 20 more is 638.
    body += "<rect x='" + QByteArray::number(k * 6 % 620) + "' y='" + QByteArray::number(k * 4 % 460) +
            "' width='20' height='20' fill='#C03020' filter='url(#b)'/>";
  }
  return SvgDrawing("0 0 640 480", body);
}

QByteArray RadialGradientDrawing(const char* attributes) {
  return SvgDrawing("0 0 100 100", QByteArray("<defs><radialGradient id='g' ") + attributes +
                                       "><stop offset='0' stop-color='#FF0000'/><stop offset='1' "
                                       "stop-color='#0000FF'/></radialGradient></defs>"
                                       "<rect width='100' height='100' fill='url(#g)'/>");
}

QByteArray LinearGradientDrawing() {
  return SvgDrawing("0 0 100 100", "<defs><linearGradient id='g'><stop offset='0' stop-color='#2040E0'/>"
                                   "<stop offset='1' stop-color='#E0C020'/></linearGradient></defs>"
                                   "<rect width='100' height='100' fill='url(#g)'/>");
}

// The white fill shows only if the style sheet is ignored.
QByteArray StyledDrawing() {
  return SvgDrawing("0 0 100 100", "<style>rect { fill: #3040C0 } .warm { fill: #C03020 } #key { fill: #20B040 }"
                                   "</style><rect width='50' height='100' fill='#FFFFFF'/>"
                                   "<rect class='warm' x='50' width='50' height='50'/>"
                                   "<rect class='warm' id='key' x='50' y='50' width='50' height='50'/>");
}

QByteArray MaskedDrawing() {
  return SvgDrawing("0 0 100 100", "<mask id='m'><rect width='50' height='100' fill='#FFFFFF'/>"
                                   "<rect x='50' width='50' height='100' fill='#808080'/></mask>"
                                   "<rect width='100' height='100' fill='#D0C030' mask='url(#m)'/>");
}

}  // namespace skyloom::testing
