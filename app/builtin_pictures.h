#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace skyloom::app {

// The pictures built into the program.
[[nodiscard]] QImage BuiltinGalaxy();   // 640 x 480, the picture area's first picture
[[nodiscard]] QImage BuiltinBanner();   // 405 x 49 title banner
[[nodiscard]] QImage BuiltinSplash();   // 300 x 200 title picture
[[nodiscard]] QImage BuiltinIconImage();  // 32 x 32, 16 colours
[[nodiscard]] QIcon BuiltinIcon();  // the icon at 32 and 64 pixels

// The title banner, the splash picture and the icon drawn for a screen of `device_pixel_ratio` device
// pixels to the pixel: above 1, the drawing made at twice the size (Qt shrinks it smoothly between 1 and 2),
// its device pixel ratio 2, so that it covers the same area as the 1x picture with every device pixel drawn.
enum class BuiltinArt { kBanner, kSplash, kIcon };
[[nodiscard]] QPixmap BuiltinArtFor(BuiltinArt art, qreal device_pixel_ratio);

}  // namespace skyloom::app
