/*
 * Paints a spiral galaxy by adding up light and turning it into an image at the end. A smooth glow
 * is computed for each pixel inside the disc, then knots, disc stars and foreground stars are
 * scattered over it, and finally the rim is faded out. GalaxyShape maps between pixels and disc
 * coordinates, in which the rim is the unit circle whatever the size, tilt or flattening. The
 * noise and the random draws start from the look's seed.
 */
#include "galaxy.h"

#include "light.h"
#include "random.h"

#include <cmath>
#include <numbers>

namespace skyloom::art {

namespace {

constexpr double kPi = std::numbers::pi;
// tan of the arms' pitch angle: how tightly they wind.
constexpr double kArmPitch = 0.34;
// The bulge is a squat ball, so it looks rounder than the inclined disc.
constexpr double kBulgeRoundness = 1.45;

constexpr Rgb kCoreColour{1.0f, 0.80f, 0.55f};
constexpr Rgb kInnerDiscColour{1.0f, 0.86f, 0.68f};
constexpr Rgb kOuterDiscColour{0.50f, 0.66f, 1.0f};
constexpr Rgb kYoungStarColour{0.68f, 0.80f, 1.0f};
constexpr Rgb kNebulaColour{1.0f, 0.42f, 0.62f};

double Radians(double degrees) { return degrees * kPi / 180.0; }

struct DiscPoint {
  double radius;
  double angle;
};

DiscPoint Polar(QPointF disc) { return {std::hypot(disc.x(), disc.y()), std::atan2(disc.y(), disc.x())}; }

// How far the arms are pushed sideways at a point, so they wander instead of following a perfect spiral.
double ArmWarp(QPointF disc, std::uint32_t seed) { return 0.9 * (FractalNoise(disc * 3.0, seed) - 0.5); }

// Angle of arm 0 at a radius, before the warp.
double ArmAngle(double radius) { return std::log(radius) / kArmPitch; }

// Light of the bulge and disc at a point in disc coordinates, before any sprites. The arms and
// mottling shape the disc's share alone, while the dust lane dims both.
Rgb SmoothLight(QPointF disc, std::uint32_t seed) {
  const auto [radius, angle] = Polar(disc);
  // Shrinking y makes the bulge reach further across the flattened direction: (0, 0.145) counts as
  // a distance of 0.1.
  const double bulge_radius = std::hypot(disc.x(), disc.y() / kBulgeRoundness);
  const double core = 2.6 * std::exp(-std::pow(bulge_radius / 0.03, 2)) +
                      1.0 * std::exp(-std::pow(bulge_radius / 0.085, 2)) + 0.35 * std::exp(-bulge_radius / 0.16);

  // Zero on the ridge of arm 0. The lower bound on the radius keeps the logarithm finite at the
  // centre.
  const double phase = angle - ArmAngle(std::max(radius, 0.02)) + ArmWarp(disc, seed);
  // Arms narrow as they wind outwards and break up into clumps.
  const double sharpness = 3.0 + 5.0 * radius;
  const float clumps = 0.35f + 1.3f * FractalNoise(disc * 6.0, seed + 5);
  // Doubling the phase gives two arms half a turn apart. The power narrows them: at radius 0.4 the
  // exponent is 5, so an eighth of a turn off the ridge 0.5 falls to about 0.03.
  const auto arm = static_cast<float>(std::pow(0.5 + 0.5 * std::cos(2 * phase), sharpness)) * clumps;
  // Near the centre the spiral winds ever faster, so the arms fade in only from 0.05 to 0.22.
  const float arm_presence = SmoothStep(0.05f, 0.22f, static_cast<float>(radius));
  // A dust lane runs along one edge of each arm.
  const auto lane = static_cast<float>(std::pow(0.5 + 0.5 * std::cos(2 * (phase - 0.42)), 10.0)) *
                    SmoothStep(0.04f, 0.14f, static_cast<float>(radius)) *
                    (1.0f - SmoothStep(0.5f, 0.85f, static_cast<float>(radius)));
  const float mottle = 0.5f + 1.0f * FractalNoise(disc * 11.0, seed + 17);
  // The 0.06 keeps a faint disc between the arms.
  const auto disc_light = static_cast<float>(std::exp(-radius / 0.23)) * (0.06f + 1.9f * arm * arm_presence) * mottle;
  const Rgb disc_colour = Mix(kInnerDiscColour, kOuterDiscColour, SmoothStep(0.08f, 0.45f, static_cast<float>(radius)));

  const Rgb light = kCoreColour * static_cast<float>(core) + disc_colour * (1.4f * disc_light);
  // Even the darkest dust lets a fifth of the light through.
  return light * (1.0f - 0.8f * lane);
}

void AddKnots(LightBuffer& light, const GalaxyLook& look, Random& random, int count) {
  // Sprite sizes are given for a disc of 230 pixels' radius and scale with it.
  const double pixel_scale = look.shape.radius / 230.0;
  for (int i = 0; i < count; ++i) {
    // The power below 1 pushes knots outwards: a draw of 0.5 gives a radius of about 0.56, not
    // 0.5.
    const double radius = 0.1 + 0.8 * std::pow(random.Uniform(), 0.8);
    const int arm = random.Below(0, 2);
    double angle = ArmAngle(radius) + arm * kPi + 0.16 * random.Gaussian();
    const QPointF first_guess(radius * std::cos(angle), radius * std::sin(angle));
    // SmoothLight adds the warp to the angle, so its ridge lies at the arm's angle minus the warp;
    // subtracting it here puts the knots on the visible arm. The warp is taken at the unwarped
    // guess, which is close enough as it varies slowly.
    angle -= ArmWarp(first_guess, look.seed);
    const QPointF disc(radius * std::cos(angle), radius * std::sin(angle));
    const bool nebula = random.Uniform() < 0.22;
    // The lower bound keeps knots in small pictures from shrinking away.
    const auto sigma = static_cast<float>(random.Uniform(0.55, 1.3) * std::max(pixel_scale, 0.45));
    const auto brightness = static_cast<float>(random.Uniform(0.15, 0.9) * std::exp(-radius / 0.9));
    light.AddSpot(look.shape.FromDisc(disc), sigma, (nebula ? kNebulaColour : kYoungStarColour) * brightness);
  }
}

void AddDiscStars(LightBuffer& light, const GalaxyLook& look, Random& random, int count) {
  for (int i = 0; i < count; ++i) {
    // Turns a uniform draw into an exponential fall-off with a scale of 0.28: 0.5 gives about
    // 0.19. The cap holds the long tail inside the rim.
    const double radius = std::min(0.98, -0.28 * std::log(1.0 - random.Uniform()));
    const double angle = random.Uniform(0, 2 * kPi);
    const QPointF pixel = look.shape.FromDisc({radius * std::cos(angle), radius * std::sin(angle)});
    const auto brightness = static_cast<float>(random.Uniform(0.03, 0.15));
    light.Add(static_cast<int>(pixel.x()), static_cast<int>(pixel.y()), Rgb{1.0f, 0.93f, 0.85f} * brightness);
  }
}

// Stars of our own galaxy that happen to lie in front of the other one.
void AddForegroundStars(LightBuffer& light, const GalaxyLook& look, Random& random) {
  const double pixel_scale = std::max(look.shape.radius / 230.0, 0.4);
  for (int i = 0; i < 6; ++i) {
    const double radius = random.Uniform(0.3, 0.85);
    const double angle = random.Uniform(0, 2 * kPi);
    const QPointF pixel = look.shape.FromDisc({radius * std::cos(angle), radius * std::sin(angle)});
    const auto brightness = static_cast<float>(random.Uniform(0.8, 2.5));
    const Rgb tint = random.Uniform() < 0.5 ? Rgb{1.0f, 0.95f, 0.85f} : Rgb{0.85f, 0.92f, 1.0f};
    // A tight core and, below, a wide halo at 8% of its brightness make the star seem to glow.
    light.AddSpot(pixel, static_cast<float>(0.6 * pixel_scale), tint * brightness);
    light.AddSpot(pixel, static_cast<float>(2.2 * pixel_scale), tint * (0.08f * brightness));
  }
}

}  // namespace

// Undoes the tilt, then divides by the half-axes, so neither may be zero. With radius 100, ratio
// 0.5 and no tilt, a pixel 25 below the centre becomes (0, 0.5).
QPointF GalaxyShape::ToDisc(QPointF pixel) const {
  const double turn = Radians(tilt_degrees);
  const QPointF offset = pixel - centre;
  const double along = offset.x() * std::cos(turn) + offset.y() * std::sin(turn);
  const double across = -offset.x() * std::sin(turn) + offset.y() * std::cos(turn);
  return {along / radius, across / (radius * axis_ratio)};
}

// The exact inverse of ToDisc: scales first, then turns by the tilt.
QPointF GalaxyShape::FromDisc(QPointF disc) const {
  const double turn = Radians(tilt_degrees);
  const double along = disc.x() * radius;
  const double across = disc.y() * radius * axis_ratio;
  return centre + QPointF(along * std::cos(turn) - across * std::sin(turn), along * std::sin(turn) + across * std::cos(turn));
}

// The margin is in pixels and lengthens both half-axes, so ToDisc cannot be used here: radius 100,
// ratio 0.5 and margin 10 test against 110 by 60. A point on that ellipse is not outside.
bool GalaxyShape::IsOutside(QPointF pixel, double margin) const {
  const double turn = Radians(tilt_degrees);
  const QPointF offset = pixel - centre;
  const double along = (offset.x() * std::cos(turn) + offset.y() * std::sin(turn)) / (radius + margin);
  const double across = (-offset.x() * std::sin(turn) + offset.y() * std::cos(turn)) / (radius * axis_ratio + margin);
  return along * along + across * across > 1.0;
}

QImage RenderGalaxy(const GalaxyLook& look, QSize size) {
  LightBuffer light(size.width(), size.height());
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) {
      // Samples at the pixel's centre, hence the halves.
      const QPointF disc = look.shape.ToDisc({x + 0.5, y + 0.5});
      if (std::hypot(disc.x(), disc.y()) < 1.0) light.Add(x, y, SmoothLight(disc, look.seed));
    }
  }

  // One generator runs through the three calls below, so reordering them or adding a draw changes
  // every star that comes later.
  Random random(look.seed);
  // The ellipse's area in units of 10,000 pixels keeps the density equal at any size: radius 100,
  // ratio 0.5 and density 1 give 63 knots and 251 stars.
  const double disc_area = kPi * look.shape.radius * look.shape.radius * look.shape.axis_ratio / 10000.0;
  AddKnots(light, look, random, static_cast<int>(std::lround(40.0 * look.knot_density * disc_area)));
  AddDiscStars(light, look, random, static_cast<int>(std::lround(160.0 * look.knot_density * disc_area)));
  AddForegroundStars(light, look, random);

  // The rim fades to nothing, and beyond it even the sprites' tails are cut: the ground must be pure black.
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) {
      const QPointF disc = look.shape.ToDisc({x + 0.5, y + 0.5});
      const auto radius = static_cast<float>(std::hypot(disc.x(), disc.y()));
      // Full light up to radius 0.7, half at 0.85, none from 1. This must follow all adding of
      // light, or later sprites would spill past the rim.
      light.Scale(x, y, radius < 1.0f ? 1.0f - SmoothStep(0.7f, 1.0f, radius) : 0.0f);
    }
  }
  return light.ToImage(look.exposure);
}

}  // namespace skyloom::art
