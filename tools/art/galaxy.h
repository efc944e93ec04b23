#pragma once

#include <QImage>
#include <QPointF>
#include <QSize>

#include <cstdint>

namespace skyloom::art {

// Where a galaxy sits in a picture: a round disc seen at an angle, so a tilted ellipse on screen.
struct GalaxyShape {
  QPointF centre;
  double radius = 1;         // the disc's semi-major axis in pixels; nothing of the galaxy lies beyond it
  double axis_ratio = 0.55;  // minor over major axis, from the inclination of the disc
  double tilt_degrees = 0;   // turn of the major axis from the horizontal, clockwise on screen

  // The pixel point in the disc's own plane, where the galaxy's edge is the unit circle.
  QPointF ToDisc(QPointF pixel) const;
  QPointF FromDisc(QPointF disc) const;
  // True when the pixel point lies outside the galaxy's ellipse grown by margin pixels along both axes.
  bool IsOutside(QPointF pixel, double margin) const;
};

struct GalaxyLook {
  GalaxyShape shape;
  std::uint32_t seed = 1;
  float exposure = 1.0f;
  // Scales the number of bright knots (40 at 1) and faint disc stars (160 at 1) per 100 x 100 pixels of disc.
  double knot_density = 1.0;
};

// Draws a two-armed spiral galaxy with its core glow, star-forming knots and a few foreground stars on a
// pure-black ground. Every pixel centre at or beyond the edge of shape is exactly black.
QImage RenderGalaxy(const GalaxyLook& look, QSize size);

}  // namespace skyloom::art
