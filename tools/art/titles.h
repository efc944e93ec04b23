#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace skyloom::art {

// The face the titles are drawn in. Returns what is wrong when Qt cannot find it, so the pictures never come
// out in a stand-in face.
std::optional<QString> CheckTitleFont();

// The 405 x 49 title banner over the main window. The window stretches it to 537 x 49, so it is drawn at that
// size and squeezed: on screen the letters keep their shape. At scale 2, for screens of two device pixels to
// the pixel, the same drawing at 810 x 98.
QImage RenderBanner(int scale = 1);

// The 300 x 200 title picture of the splash window, shown unscaled; at scale 2 the same drawing at 600 x 400.
QImage RenderSplash(int scale = 1);

}  // namespace skyloom::art
