#include "icon.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSvgGenerator>

#include <cmath>
#include <limits>
#include <numbers>

namespace skyloom::art {

namespace {

constexpr int kIconSize = 32;
// Drawn four times larger and shrunk, so the edges come out antialiased before the colours are reduced.
constexpr int kDrawScale = 4;

const QList<QRgb> kPalette = {
    qRgba(0, 0, 0, 0),  // transparent corners
    qRgb(6, 10, 34),     qRgb(14, 22, 64),    qRgb(24, 37, 106),   qRgb(38, 57, 143),  qRgb(58, 85, 184),
    qRgb(90, 126, 224),  qRgb(138, 168, 245), qRgb(191, 208, 255), qRgb(255, 255, 255), qRgb(255, 243, 196),
    qRgb(255, 217, 102), qRgb(240, 168, 60),  qRgb(215, 225, 255), qRgb(165, 188, 250), qRgb(74, 106, 206),
};

constexpr uint kWhite = 9;
constexpr uint kPaleBlue = 7;
constexpr QPoint kStarPixels[] = {QPoint(6, 7), QPoint(25, 6), QPoint(25, 25)};

QColor Blend(QColor from, QColor to, double t) {
  const auto mix = [t](float a, float b) { return static_cast<float>(a + (b - a) * t); };
  return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()));
}

// One arm as a row of overlapping dabs along a logarithmic spiral, thinning and cooling towards its tip.
void DrawArm(QPainter& painter, QPointF centre, double start_angle) {
  constexpr double kPitch = 0.28;
  const double end = 1.05 * 2 * std::numbers::pi;
  for (double t = 0; t <= end; t += 0.02) {
    const double progress = t / end;
    const double radius = 7.0 * std::exp(kPitch * t);
    const double angle = start_angle + t;
    const QPointF at = centre + QPointF(radius * std::cos(angle), radius * std::sin(angle) * 0.85);
    const double width = 11.0 * (1.0 - 0.55 * progress);
    const QColor colour = progress < 0.3 ? Blend(QColor(255, 240, 190), QColor(235, 240, 255), progress / 0.3)
                                         : Blend(QColor(235, 240, 255), QColor(120, 160, 250), (progress - 0.3) / 0.7);
    painter.setBrush(colour);
    painter.drawEllipse(at, width / 2, width / 2);
  }
}

// Every drawing is made in a square of this many units; painters are scaled to the size wanted.
constexpr double kFrame = kIconSize * kDrawScale;

// The rounded tile the program drawing sits on, and the inside its lattice is woven into.
QRectF Tile() { return QRectF(4, 4, kFrame - 8, kFrame - 8); }

// The faint triangle lattice, as an outline clipped to the tile's inside: a filled path rather than
// clipped strokes, so the SVG holds the same shape as the pictures.
QPainterPath Lattice() {
  QPainterPath lines;
  // Lines through pixel centres of the 32-pixel icon, so they shrink to crisp single pixels.
  for (double step = -kFrame + 2; step <= 2 * kFrame; step += 48) {
    lines.moveTo(step, 0);
    lines.lineTo(step, kFrame);
    lines.moveTo(0, step);
    lines.lineTo(kFrame, step);
    lines.moveTo(step, 0);
    lines.lineTo(step - kFrame, kFrame);
  }
  QPainterPathStroker stroker;
  stroker.setWidth(4);
  stroker.setCapStyle(Qt::FlatCap);
  QPainterPath inside;
  inside.addRoundedRect(Tile().adjusted(2, 2, -2, -2), 20, 20);
  return stroker.createStroke(lines).intersected(inside).simplified();
}

void PaintProgram(QPainter& painter) {
  QRadialGradient ground(QPointF(kFrame / 2, kFrame / 2), kFrame * 0.7);
  ground.setColorAt(0, QColor(30, 46, 125));
  ground.setColorAt(1, QColor(6, 10, 34));
  painter.setPen(QPen(QColor(90, 126, 224), 4));
  painter.setBrush(ground);
  painter.drawRoundedRect(Tile(), 22, 22);

  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(60, 90, 200, 90));
  painter.drawPath(Lattice());

  const QPointF centre(kFrame / 2, kFrame / 2);
  DrawArm(painter, centre, 0.0);
  DrawArm(painter, centre, std::numbers::pi);

  QRadialGradient core(centre, 12);
  core.setColorAt(0, QColor(255, 255, 255));
  core.setColorAt(0.45, QColor(255, 236, 160));
  core.setColorAt(1, QColor(255, 200, 90, 0));
  painter.setBrush(core);
  painter.drawEllipse(centre, 12, 12);
}

// The three stars of the 32-pixel icon, where its pixel stars are, as four-pointed sparkles.
void PaintStars(QPainter& painter) {
  painter.setPen(Qt::NoPen);
  for (const QPoint star : kStarPixels) {
    const QPointF at((star.x() + 0.5) * kDrawScale, (star.y() + 0.5) * kDrawScale);
    QPainterPath sparkle;
    sparkle.moveTo(at + QPointF(0, -6.5));
    sparkle.lineTo(at + QPointF(1.4, -1.4));
    sparkle.lineTo(at + QPointF(6.5, 0));
    sparkle.lineTo(at + QPointF(1.4, 1.4));
    sparkle.lineTo(at + QPointF(0, 6.5));
    sparkle.lineTo(at + QPointF(-1.4, 1.4));
    sparkle.lineTo(at + QPointF(-6.5, 0));
    sparkle.lineTo(at + QPointF(-1.4, -1.4));
    sparkle.closeSubpath();
    painter.setBrush(QColor(kPalette[kPaleBlue]));
    painter.drawPath(sparkle);
    painter.setBrush(QColor(kPalette[kWhite]));
    painter.drawEllipse(at, 2.2, 2.2);
  }
}

// A page with a folded corner holding a background's mesh: coloured triangles over a night sky,
// some of them left out as the holes that black parts of a picture become.
void PaintBackgroundFile(QPainter& painter) {
  constexpr double kLeft = 18, kTop = 6, kRight = 110, kBottom = 122, kFold = 26;
  QPainterPath page;
  page.moveTo(kLeft, kTop);
  page.lineTo(kRight - kFold, kTop);
  page.lineTo(kRight, kTop + kFold);
  page.lineTo(kRight, kBottom);
  page.lineTo(kLeft, kBottom);
  page.closeSubpath();
  painter.setPen(QPen(QColor(120, 130, 150), 3, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
  painter.setBrush(QColor(244, 246, 250));
  painter.drawPath(page);

  QPainterPath fold;
  fold.moveTo(kRight - kFold, kTop);
  fold.lineTo(kRight - kFold, kTop + kFold);
  fold.lineTo(kRight, kTop + kFold);
  fold.closeSubpath();
  painter.setBrush(QColor(205, 212, 226));
  painter.drawPath(fold);

  const QRectF sky(kLeft + 10, kTop + kFold + 10, kRight - kLeft - 20, kBottom - kTop - kFold - 20);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(6, 10, 34));
  painter.drawRect(sky);

  // A 4 x 4 grid of vertices, each square split along the same diagonal as the program's strips.
  constexpr int kColumns = 3, kRows = 3;
  const auto vertex = [&](int column, int row) {
    return QPointF(sky.left() + sky.width() * column / kColumns, sky.top() + sky.height() * row / kRows);
  };
  const QColor colours[kRows][kColumns][2] = {
      {{QColor(58, 85, 184), QColor(90, 126, 224)}, {QColor(138, 168, 245), QColor(74, 106, 206)}, {{}, {}}},
      {{QColor(90, 126, 224), QColor(255, 217, 102)}, {QColor(255, 243, 196), QColor(240, 168, 60)},
       {QColor(138, 168, 245), QColor(58, 85, 184)}},
      {{{}, QColor(38, 57, 143)}, {QColor(74, 106, 206), QColor(165, 188, 250)}, {QColor(58, 85, 184), {}}},
  };
  painter.setPen(QPen(QColor(150, 150, 150), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const QPointF corners[2][3] = {
          {vertex(column, row), vertex(column + 1, row), vertex(column, row + 1)},
          {vertex(column + 1, row), vertex(column + 1, row + 1), vertex(column, row + 1)},
      };
      for (int half = 0; half < 2; ++half) {
        // Left out: a hole, as the game shows a triangle with three black corners.
        if (!colours[row][column][half].isValid()) continue;
        painter.setBrush(colours[row][column][half]);
        painter.drawPolygon(corners[half], 3);
      }
    }
  }
}

void PaintDrawing(QPainter& painter, IconDrawing drawing) {
  painter.setRenderHint(QPainter::Antialiasing);
  if (drawing == IconDrawing::kProgram) {
    PaintProgram(painter);
    PaintStars(painter);
  } else {
    PaintBackgroundFile(painter);
  }
}

QImage DrawLarge() {
  QImage image(static_cast<int>(kFrame), static_cast<int>(kFrame), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  PaintProgram(painter);
  return image;
}

int NearestEntry(QRgb colour) {
  if (qAlpha(colour) < 128) return 0;
  int best = 1;
  double best_distance = std::numeric_limits<double>::max();
  for (int entry = 1; entry < kPalette.size(); ++entry) {
    // Weighted by how strongly the eye sees each primary.
    const double red = qRed(colour) - qRed(kPalette[entry]);
    const double green = qGreen(colour) - qGreen(kPalette[entry]);
    const double blue = qBlue(colour) - qBlue(kPalette[entry]);
    const double distance = 3 * red * red + 4 * green * green + 2 * blue * blue;
    if (distance < best_distance) {
      best_distance = distance;
      best = entry;
    }
  }
  return best;
}

}  // namespace

QImage RenderIcon(int scale) {
  const int size = kIconSize * scale;
  const QImage small = DrawLarge()
                           .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_ARGB32);
  QImage icon(size, size, QImage::Format_Indexed8);
  icon.setColorTable(kPalette);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) icon.setPixel(x, y, static_cast<uint>(NearestEntry(small.pixel(x, y))));
  }
  // Stars are set pixel by pixel: drawn and shrunk they would blur into blue smudges.
  const auto set_block = [&](QPoint pixel, uint entry) {
    for (int dy = 0; dy < scale; ++dy) {
      for (int dx = 0; dx < scale; ++dx) icon.setPixel(pixel * scale + QPoint(dx, dy), entry);
    }
  };
  for (const QPoint star : kStarPixels) {
    set_block(star, kWhite);
    for (const QPoint ray : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) set_block(star + ray, kPaleBlue);
  }
  return icon;
}

QImage RenderIconAt(IconDrawing drawing, int pixels) {
  // Below this size a one-unit stroke would be thinner than a pixel and vanish without oversampling.
  constexpr int kDrawnDirectlyFrom = 128;
  const int scale = pixels < kDrawnDirectlyFrom ? kDrawScale : 1;
  QImage image(pixels * scale, pixels * scale, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.scale(pixels * scale / kFrame, pixels * scale / kFrame);
    PaintDrawing(painter, drawing);
  }
  if (scale != 1) image = image.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return image.convertToFormat(QImage::Format_ARGB32);
}

QByteArray IconSvg(IconDrawing drawing) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  generator.setSize(QSize(static_cast<int>(kFrame), static_cast<int>(kFrame)));
  generator.setViewBox(QRectF(0, 0, kFrame, kFrame));
  generator.setTitle(drawing == IconDrawing::kProgram ? QStringLiteral("Skyloom") : QStringLiteral("Skyloom background"));
  {
    QPainter painter(&generator);
    PaintDrawing(painter, drawing);
  }
  return buffer.data();
}

}  // namespace skyloom::art
