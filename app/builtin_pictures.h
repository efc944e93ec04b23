#pragma once

#include <QIcon>
#include <QImage>

namespace skyloom::app {

// The pictures built into the program.
[[nodiscard]] QImage BuiltinGalaxy();   // 640 x 480, the picture area's first picture
[[nodiscard]] QImage BuiltinBanner();   // 405 x 49 title banner
[[nodiscard]] QImage BuiltinSplash();   // 300 x 200 title picture
[[nodiscard]] QImage BuiltinIconImage();  // 32 x 32, 16 colours
[[nodiscard]] QIcon BuiltinIcon();

}  // namespace skyloom::app
