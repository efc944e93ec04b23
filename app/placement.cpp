#include "app/placement.h"

#include <QWidget>

namespace skyloom::app {
namespace {

constexpr double kTwipsPerPixel = 15.0;

int Pixels(double twips) { return static_cast<int>(twips / kTwipsPerPixel); }

}  // namespace

// Until the settings store is wired in, every start gets the first-start placement.
void RestorePlacement(QWidget& window) {
  window.move(Pixels(1000), Pixels(1000));
  window.resize(Pixels(6500), Pixels(6500));
}

void SavePlacement(const QWidget&) {}

}  // namespace skyloom::app
