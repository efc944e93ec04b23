#pragma once

#include <QImage>
#include <QPointF>

#include <cstdint>
#include <vector>

namespace skyloom::art {

// Light in linear units; 1 is bright, and the tone curve lets larger values saturate gently towards white.
struct Rgb {
  float r = 0;
  float g = 0;
  float b = 0;
};

Rgb operator*(Rgb colour, float factor);
Rgb operator+(Rgb a, Rgb b);
Rgb Mix(Rgb a, Rgb b, float t);

float SmoothStep(float edge0, float edge1, float x);

// Smooth value noise in [0, 1), a few octaves deep, the same for the same point and seed.
float FractalNoise(QPointF point, std::uint32_t seed);

// A picture being built up out of light, pixel by pixel and from soft round sprites.
class LightBuffer {
 public:
  LightBuffer(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }

  void Add(int x, int y, Rgb light);
  // A Gaussian spot centred on a point in pixel coordinates (pixel centres at +0.5); peak is the centre's light.
  void AddSpot(QPointF centre, float sigma, Rgb peak);
  void Scale(int x, int y, float factor);

  // Tone-maps to 8-bit sRGB-like values. Pixels holding no light stay exactly black.
  QImage ToImage(float exposure) const;

 private:
  int width_;
  int height_;
  std::vector<Rgb> pixels_;
};

}  // namespace skyloom::art
