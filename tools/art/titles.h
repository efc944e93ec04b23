#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace skyloom::art {

// The face the titles are drawn in. Returns what is wrong when Qt cannot find it, so the pictures never come
// out in a stand-in face.
std::optional<QString> CheckTitleFont();

// The 405 x 49 title banner over the main window. The window stretches it to 537 x 49, so it is drawn at that
// size and squeezed: on screen the letters keep their shape.
QImage RenderBanner();

// The 300 x 200 title picture of the splash window, shown unscaled.
QImage RenderSplash();

}  // namespace skyloom::art
