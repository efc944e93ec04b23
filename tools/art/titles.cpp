/*
 * Paints the title banner and the splash picture in layers from back to front: gradient sky, haze,
 * stars, lattice, galaxy, then text. Both renderers scale the painter once, so the layers are laid
 * out in scale 1 units; only the galaxy bypasses that transform. Order matters, because the galaxy
 * adds its light to whatever is already painted, and the lettering must come after it to keep its
 * own colours. The renderers do not call the font check themselves, so a caller who cares about
 * the typeface runs it first.
 */
#include "titles.h"

#include "galaxy.h"
#include "random.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace skyloom::art {

namespace {

const QString kTitleFamily = QStringLiteral("DejaVu Sans");

constexpr QSize kBannerDrawn(537, 49);
constexpr QSize kBannerStored(405, 49);
constexpr QSize kSplashSize(300, 200);

// The size is in pixels, not points, so the screen's resolution does not change the layout.
// Without hinting, letter shapes are not fitted to a pixel grid and keep their proportions at
// either scale.
QFont TitleFont(int pixel_size, QFont::Weight weight, QFont::Style style = QFont::StyleNormal) {
  QFont font(kTitleFamily);
  font.setPixelSize(pixel_size);
  font.setWeight(weight);
  font.setStyle(style);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

// Must be the first layer: a new QImage holds uninitialised pixels, and this opaque fill is what
// gives all of them a value.
void FillNightSky(QPainter& painter, QRectF area, QColor zenith, QColor horizon) {
  QLinearGradient sky(area.topLeft(), area.bottomLeft());
  sky.setColorAt(0, zenith);
  sky.setColorAt(1, horizon);
  painter.fillRect(area, sky);
}

// A soft coloured haze, lighter towards its middle.
void AddHaze(QPainter& painter, QPointF centre, QSizeF size, QColor colour) {
  painter.save();
  painter.translate(centre);
  // Stretching a circle of radius height makes an ellipse, so size holds half extents: 190 by 40
  // reaches 190 to each side and 40 up and down.
  painter.scale(size.width() / size.height(), 1.0);
  QRadialGradient haze(QPointF(0, 0), size.height());
  haze.setColorAt(0, colour);
  // The outer stop keeps the same red, green and blue and loses only its opacity, so the haze
  // fades out without a dark rim.
  colour.setAlpha(0);
  haze.setColorAt(1, colour);
  painter.setPen(Qt::NoPen);
  painter.setBrush(haze);
  painter.drawEllipse(QPointF(0, 0), size.height(), size.height());
  painter.restore();
}

// Each star uses four numbers of the seeded sequence, so an extra draw in the loop would move all
// later stars. Positions are in scale 1 units, which keeps the same sky at scale 2.
void AddStars(QPainter& painter, QRectF area, int count, std::uint64_t seed) {
  Random random(seed);
  painter.save();
  painter.setPen(Qt::NoPen);
  for (int i = 0; i < count; ++i) {
    const QPointF centre(random.Uniform(area.left(), area.right()), random.Uniform(area.top(), area.bottom()));
    // The power makes most stars faint: a draw of 0.5 gives brightness 0.18, alpha 94 and radius
    // 0.45.
    const double brightness = std::pow(random.Uniform(), 2.5);
    const int alpha = static_cast<int>(60 + 195 * brightness);
    const QColor tint = random.Uniform() < 0.3 ? QColor(255, 236, 210, alpha) : QColor(220, 230, 255, alpha);
    painter.setBrush(tint);
    const double size = 0.35 + 0.55 * brightness;
    painter.drawEllipse(centre, size, size);
    // Brightness passes 0.6 only for draws above about 0.815, so roughly one star in five gets a
    // glow.
    if (brightness > 0.6) {
      QColor glow = tint;
      glow.setAlpha(40);
      painter.setBrush(glow);
      painter.drawEllipse(centre, 2.2 * size, 2.2 * size);
    }
  }
  painter.restore();
}

// The loom: a strip-triangulated lattice like the meshes the program weaves, fading in along the gradient.
void AddLoom(QPainter& painter, QRectF area, double step_x, double step_y, QLinearGradient fade) {
  QPainterPath mesh;
  // Rounding up covers the area when the step does not divide it: 537 / 24 gives 23 columns,
  // reaching 552, and the clip below cuts the excess.
  const int columns = static_cast<int>(std::ceil(area.width() / step_x));
  const int rows = static_cast<int>(std::ceil(area.height() / step_y));
  const auto point = [&](int column, int row) {
    return QPointF(area.left() + column * step_x, area.top() + row * step_y);
  };
  // Both loops include the end index to draw the closing edges. Each point adds only the edges to
  // its right and below, plus its cell's diagonal, so no edge is drawn twice, which would show as
  // darker or brighter under a translucent pen.
  for (int row = 0; row <= rows; ++row) {
    for (int column = 0; column <= columns; ++column) {
      if (column < columns) {
        mesh.moveTo(point(column, row));
        mesh.lineTo(point(column + 1, row));
      }
      if (row < rows) {
        mesh.moveTo(point(column, row));
        mesh.lineTo(point(column, row + 1));
        if (column < columns) {
          mesh.moveTo(point(column + 1, row));
          mesh.lineTo(point(column, row + 1));
        }
      }
    }
  }
  painter.save();
  painter.setClipRect(area);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QBrush(fade), 0.8));
  painter.drawPath(mesh);
  painter.restore();
}

// The galaxy is rendered pixel by pixel, so at a larger scale it is rendered at that scale, with as many
// knots and stars as at scale 1.
void AddGalaxy(QPainter& painter, QSize canvas, GalaxyLook look, int scale) {
  look.shape.centre *= scale;
  look.shape.radius *= scale;
  // The area grows with the square of the scale, so the density shrinks by it to keep the count:
  // 0.6 becomes 0.15 at scale 2. The look is passed by value, so the caller's copy stays as it
  // was.
  look.knot_density /= scale * scale;
  painter.save();
  // The rendered image is already in device pixels; the painter's scale would enlarge it a second
  // time.
  painter.resetTransform();
  painter.setCompositionMode(QPainter::CompositionMode_Plus);
  painter.drawImage(0, 0, RenderGalaxy(look, canvas * scale));
  painter.restore();
}

// Draws text with its left end of baseline at origin: a blurred glow first, then the letters with a
// top-to-bottom gradient.
void DrawGlowingText(QPainter& painter, QSize canvas, const QString& text, const QFont& font, QPointF origin,
                     QColor top, QColor bottom, QColor glow) {
  QPainterPath path;
  path.addText(origin, font, text);

  QImage halo(canvas / 4, QImage::Format_ARGB32_Premultiplied);
  halo.fill(Qt::transparent);
  {
    // The inner scope ends this painter before the halo is read for scaling.
    QPainter halo_painter(&halo);
    halo_painter.setRenderHint(QPainter::Antialiasing);
    halo_painter.scale(0.25, 0.25);
    halo_painter.setPen(QPen(glow, 6.0));
    halo_painter.setBrush(glow);
    halo_painter.drawPath(path);
  }
  // Shrinking and growing back again blurs the halo.
  painter.drawImage(QRect(QPoint(0, 0), canvas),
                    halo.scaled(canvas, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));

  // The gradient spans the outlines of the letters themselves, from the tallest letter down to the
  // tail of the y.
  const QRectF bounds = path.boundingRect();
  QLinearGradient fill(bounds.topLeft(), bounds.bottomLeft());
  fill.setColorAt(0, top);
  fill.setColorAt(1, bottom);
  painter.setPen(QPen(QColor(10, 14, 40, 160), 1.0));
  painter.setBrush(fill);
  painter.drawPath(path);
}

}  // namespace

std::optional<QString> CheckTitleFont() {
  // QFontInfo reports the face Qt actually matched, whereas QFont would only repeat the requested
  // family.
  const QFontInfo info(TitleFont(20, QFont::Bold));
  if (info.family() != kTitleFamily) {
    return QStringLiteral("\"%1\" is not installed (Qt offers \"%2\"); install fonts-dejavu-core")
        .arg(kTitleFamily, info.family());
  }
  return std::nullopt;
}

QImage RenderBanner(int scale) {
  QImage drawn(kBannerDrawn * scale, QImage::Format_RGB32);
  QPainter painter(&drawn);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(scale, scale);
  const QRectF area(QPointF(0, 0), QSizeF(kBannerDrawn));

  FillNightSky(painter, area, QColor(2, 4, 16), QColor(16, 24, 64));
  AddHaze(painter, QPointF(440, 60), QSizeF(190, 40), QColor(90, 50, 140, 110));
  AddHaze(painter, QPointF(40, 24), QSizeF(70, 40), QColor(40, 60, 140, 90));
  AddStars(painter, area, 90, 11);

  // Left of x = 170 the first stop's zero alpha carries on, so the lattice stays invisible behind
  // the galaxy and the first letters.
  QLinearGradient fade(QPointF(170, 0), QPointF(537, 0));
  fade.setColorAt(0, QColor(110, 140, 255, 0));
  fade.setColorAt(0.5, QColor(110, 140, 255, 45));
  fade.setColorAt(1, QColor(110, 140, 255, 80));
  AddLoom(painter, area, 24, 12.25, fade);

  GalaxyLook galaxy;
  galaxy.shape = {QPointF(34, 24.5), 27, 0.5, -24};
  galaxy.seed = 3;
  galaxy.exposure = 1.6f;
  galaxy.knot_density = 0.6;
  AddGalaxy(painter, kBannerDrawn, galaxy, scale);

  DrawGlowingText(painter, kBannerDrawn, QStringLiteral("Skyloom"), TitleFont(31, QFont::Bold), QPointF(70, 35.5),
                  QColor(255, 255, 255), QColor(168, 192, 255), QColor(80, 110, 255, 150));

  painter.setFont(TitleFont(12, QFont::Normal, QFont::StyleItalic));
  painter.setPen(QColor(150, 168, 225));
  painter.drawText(QRectF(0, 0, 525, 49), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("backgrounds woven from pictures"));
  // Painting must end before the image is read for the squeeze to its stored width.
  painter.end();

  return drawn.scaled(kBannerStored * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage RenderSplash(int scale) {
  QImage image(kSplashSize * scale, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(scale, scale);
  const QRectF area(QPointF(0, 0), QSizeF(kSplashSize));

  FillNightSky(painter, area, QColor(2, 3, 12), QColor(14, 20, 56));
  AddHaze(painter, QPointF(150, 205), QSizeF(220, 70), QColor(80, 50, 140, 120));
  AddStars(painter, area, 110, 29);

  // Runs upwards: strongest at the bottom edge and fully transparent at y = 120, where the lattice
  // starts, so its top shows no edge.
  QLinearGradient fade(QPointF(0, 200), QPointF(0, 120));
  fade.setColorAt(0, QColor(110, 140, 255, 90));
  fade.setColorAt(1, QColor(110, 140, 255, 0));
  AddLoom(painter, QRectF(0, 120, 300, 80), 20, 10, fade);

  GalaxyLook galaxy;
  galaxy.shape = {QPointF(150, 70), 104, 0.42, -14};
  galaxy.seed = 5;
  galaxy.exposure = 1.3f;
  AddGalaxy(painter, kSplashSize, galaxy, scale);

  const QFont title = TitleFont(42, QFont::Bold);
  const QString name = QStringLiteral("Skyloom");
  const double title_width = QFontMetricsF(title).horizontalAdvance(name);
  DrawGlowingText(painter, kSplashSize, name, title, QPointF((300 - title_width) / 2, 162), QColor(255, 255, 255),
                  QColor(168, 192, 255), QColor(80, 110, 255, 160));

  painter.setFont(TitleFont(13, QFont::Bold));
  painter.setPen(QColor(190, 205, 245));
  painter.drawText(QRectF(0, 168, 300, 22), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Version 1.0"));

  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QColor(90, 110, 190));
  // The title's gradient brush is still set, and drawRect would fill the picture with it.
  painter.setBrush(Qt::NoBrush);
  // An outlined rectangle covers one pixel more than its width and height, so 299 by 199 puts the
  // border on the outermost pixels of 300 by 200 at scale 1.
  painter.drawRect(QRect(0, 0, 299, 199));
  painter.end();
  return image;
}

}  // namespace skyloom::art
