#include "icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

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

QImage DrawLarge() {
  const int size = kIconSize * kDrawScale;
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);

  const QRectF tile(2, 2, size - 4, size - 4);
  QRadialGradient ground(QPointF(size / 2.0, size / 2.0), size * 0.7);
  ground.setColorAt(0, QColor(30, 46, 125));
  ground.setColorAt(1, QColor(6, 10, 34));
  painter.setPen(QPen(QColor(90, 126, 224), 4));
  painter.setBrush(ground);
  painter.drawRoundedRect(tile.adjusted(2, 2, -2, -2), 22, 22);

  // The loom: a faint triangle lattice woven through the sky.
  painter.save();
  painter.setClipPath([&] {
    QPainterPath clip;
    clip.addRoundedRect(tile.adjusted(4, 4, -4, -4), 20, 20);
    return clip;
  }());
  // Lines through pixel centres of the small icon, so they shrink to crisp single pixels.
  painter.setPen(QPen(QColor(60, 90, 200, 90), 4));
  for (int step = -size + 2; step <= 2 * size; step += 48) {
    painter.drawLine(QPointF(step, 0), QPointF(step, size));
    painter.drawLine(QPointF(0, step), QPointF(size, step));
    painter.drawLine(QPointF(step, 0), QPointF(step - size, size));
  }
  painter.restore();

  painter.setPen(Qt::NoPen);
  const QPointF centre(size / 2.0, size / 2.0);
  DrawArm(painter, centre, 0.0);
  DrawArm(painter, centre, std::numbers::pi);

  QRadialGradient core(centre, 12);
  core.setColorAt(0, QColor(255, 255, 255));
  core.setColorAt(0.45, QColor(255, 236, 160));
  core.setColorAt(1, QColor(255, 200, 90, 0));
  painter.setBrush(core);
  painter.drawEllipse(centre, 12, 12);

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

QImage RenderIcon() {
  const QImage small = DrawLarge()
                           .scaled(kIconSize, kIconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_ARGB32);
  QImage icon(kIconSize, kIconSize, QImage::Format_Indexed8);
  icon.setColorTable(kPalette);
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) icon.setPixel(x, y, static_cast<uint>(NearestEntry(small.pixel(x, y))));
  }
  // Stars are set pixel by pixel: drawn and shrunk they would blur into blue smudges.
  for (const QPoint star : {QPoint(6, 7), QPoint(25, 6), QPoint(25, 25)}) {
    icon.setPixel(star, kWhite);
    for (const QPoint ray : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) icon.setPixel(star + ray, kPaleBlue);
  }
  return icon;
}

}  // namespace skyloom::art
