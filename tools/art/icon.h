#pragma once

#include <QImage>

namespace skyloom::art {

// The program's 32 x 32 icon: a spiral galaxy on a rounded night-sky tile, in a 16-entry colour table
// (Format_Indexed8) whose entry 0 is transparent.
QImage RenderIcon();

}  // namespace skyloom::art
