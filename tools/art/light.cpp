/*
 * Gathers light as unclamped floats and turns it into 8-bit colour only at the end, so overlapping
 * sprites add up without clipping. Callers add and scale light in a LightBuffer, then ToImage
 * applies the exposure curve. The noise functions keep no state: they hash lattice coordinates
 * with a seed and blend between the results.
 */
#include "light.h"

#include <algorithm>
#include <cmath>

namespace skyloom::art {

Rgb operator*(Rgb colour, float factor) { return {colour.r * factor, colour.g * factor, colour.b * factor}; }

Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }

Rgb Mix(Rgb a, Rgb b, float t) { return a * (1.0f - t) + b * t; }

// The edges must differ, as their difference is the divisor. Swapped edges give a falling ramp:
// edges 1 and 0 with x = 0.25 give t = 0.75 and a result of about 0.84.
float SmoothStep(float edge0, float edge1, float x) {
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

namespace {

float LatticeValue(int x, int y, std::uint32_t seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8DA6B343u ^ static_cast<std::uint32_t>(y) * 0xD8163841u ^
                    seed * 0xCB1AB31Fu;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  // Keeping 24 bits lets the float hold the value exactly, so the result stays below 1.
  return static_cast<float>(h >> 8) * 0x1.0p-24f;
}

float ValueNoise(double x, double y, std::uint32_t seed) {
  // Floor, not truncation, keeps cells continuous below zero: x = -0.25 lies in cell -1 at 0.75.
  const double fx = std::floor(x);
  const double fy = std::floor(y);
  const int ix = static_cast<int>(fx);
  const int iy = static_cast<int>(fy);
  const auto tx = static_cast<float>(x - fx);
  const auto ty = static_cast<float>(y - fy);
  // These weights have zero slope at the lattice points, so neighbouring cells meet without
  // creases.
  const float sx = tx * tx * (3.0f - 2.0f * tx);
  const float sy = ty * ty * (3.0f - 2.0f * ty);
  const float top = LatticeValue(ix, iy, seed) * (1 - sx) + LatticeValue(ix + 1, iy, seed) * sx;
  const float bottom = LatticeValue(ix, iy + 1, seed) * (1 - sx) + LatticeValue(ix + 1, iy + 1, seed) * sx;
  return top * (1 - sy) + bottom * sy;
}

}  // namespace

float FractalNoise(QPointF point, std::uint32_t seed) {
  float sum = 0;
  float amplitude = 0.5f;
  float total = 0;
  double x = point.x();
  double y = point.y();
  for (std::uint32_t octave = 0; octave < 4; ++octave) {
    sum += amplitude * ValueNoise(x, y, seed + octave);
    total += amplitude;
    amplitude *= 0.5f;
    // The rotation between octaves keeps the lattice from showing as a grid.
    const double next_x = 1.6 * x + 1.2 * y;
    // Needs the old x, hence next_x. The step also doubles the scale, since 1.6² + 1.2² = 4.
    y = -1.2 * x + 1.6 * y;
    x = next_x;
  }
  // The four amplitudes sum to 0.9375, so dividing restores the full range.
  return sum / total;
}

LightBuffer::LightBuffer(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {}

void LightBuffer::Add(int x, int y, Rgb light) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  Rgb& pixel = pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
  pixel = pixel + light;
}

// Affects only light already gathered here; anything added later is not scaled.
void LightBuffer::Scale(int x, int y, float factor) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  Rgb& pixel = pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
  pixel = pixel * factor;
}

// Sigma must be above zero. At 3.5 sigma the spot is down to about 0.2% of its peak, so the cut
// hardly shows, and Add drops whatever hangs over the picture's edge.
void LightBuffer::AddSpot(QPointF centre, float sigma, Rgb peak) {
  const double reach = 3.5 * sigma;
  const int left = static_cast<int>(std::floor(centre.x() - reach));
  const int right = static_cast<int>(std::ceil(centre.x() + reach));
  const int top = static_cast<int>(std::floor(centre.y() - reach));
  const int bottom = static_cast<int>(std::ceil(centre.y() + reach));
  const double inverse = 1.0 / (2.0 * sigma * sigma);
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      const double dx = x + 0.5 - centre.x();
      const double dy = y + 0.5 - centre.y();
      const auto weight = static_cast<float>(std::exp(-(dx * dx + dy * dy) * inverse));
      if (weight > 1e-4f) Add(x, y, peak * weight);
    }
  }
}

namespace {

// Light 1 at exposure 1 saturates to 0.632 and encodes to 207. The early return keeps negative
// light out of pow, which would yield NaN.
int ToneMap(float light, float exposure) {
  if (light <= 0) return 0;
  const float saturated = 1.0f - std::exp(-exposure * light);
  const float encoded = std::pow(saturated, 1.0f / 2.2f);
  return std::clamp(static_cast<int>(std::lround(255.0f * encoded)), 0, 255);
}

}  // namespace

QImage LightBuffer::ToImage(float exposure) const {
  QImage image(width_, height_, QImage::Format_RGB32);
  for (int y = 0; y < height_; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width_; ++x) {
      const Rgb& pixel = pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
      // Channels are mapped separately, so strong coloured light drifts towards white as each
      // nears 255.
      line[x] = qRgb(ToneMap(pixel.r, exposure), ToneMap(pixel.g, exposure), ToneMap(pixel.b, exposure));
    }
  }
  return image;
}

}  // namespace skyloom::art
