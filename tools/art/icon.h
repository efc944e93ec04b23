#pragma once

#include <QByteArray>
#include <QImage>

namespace skyloom::art {

// The two drawings of the desktop's icons: the program (a spiral galaxy on a rounded night-sky tile,
// woven through with a faint triangle lattice) and its background files (a page holding a coloured
// triangle mesh with holes). Both are drawn as vectors in a square, so every size and the SVG come
// from the same strokes.
enum class IconDrawing { kProgram, kBackgroundFile };

// The program's 32 x 32 icon: the program drawing in a 16-entry colour table (Format_Indexed8) whose
// entry 0 is transparent, its stars set pixel by pixel. At scale 2 the same at 64 x 64, for screens of two
// device pixels to the pixel, its stars set in blocks of 2 x 2 pixels at the same places.
QImage RenderIcon(int scale = 1);

// drawing at pixels x pixels, ARGB32 with a transparent surround: small sizes are drawn four times
// larger and shrunk, so thin strokes come out antialiased rather than dropped.
QImage RenderIconAt(IconDrawing drawing, int pixels);

// drawing as a standalone SVG document.
QByteArray IconSvg(IconDrawing drawing);

}  // namespace skyloom::art
