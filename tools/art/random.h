#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

namespace skyloom::art {

// A small seeded generator with its own distributions: the standard library's distributions may differ
// between implementations, and the pictures must come out the same on every machine that builds them.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    // splitmix64
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

  // Uniform in [0, 1).
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

  double Uniform(double low, double high) { return low + (high - low) * Uniform(); }

  // Uniform over the integers low .. high - 1.
  int Below(int low, int high) {
    const auto span = static_cast<std::uint64_t>(high - low);
    return low + static_cast<int>(Next() % span);
  }

  // Standard normal, by Box and Muller.
  double Gaussian() {
    const double u = 1.0 - Uniform();
    const double v = Uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * std::numbers::pi * v);
  }

 private:
  std::uint64_t state_;
};

}  // namespace skyloom::art
