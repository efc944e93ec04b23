#pragma once

#include <QByteArray>
#include <QString>

#include <variant>

#include "btg/reader.h"
#include "cli/background_drawing.h"
#include "cli/options.h"

namespace skyloom::cli {

// What render needs Qt Gui for, given by the part of the program that has it: the wireframe, drawn by
// Qt's painter, and the raster formats other than PNG, written by Qt's image writers.
struct QtGuiDrawing {
  // Draws the wires of `file` at `scale` over `pixels`, the drawing at that scale.
  void (*draw_wireframe)(PixelRows pixels, const btg::BackgroundFile& file, int scale);
  // `pixels` encoded as `format` (a lower-case suffix a Qt image writer takes), or the writer's reason.
  std::variant<QByteArray, QString> (*encode)(PixelRows pixels, const QByteArray& format);
};

// Whether render needs Qt Gui for `options`: for the wireframe, or a raster format other than PNG.
[[nodiscard]] bool RenderNeedsQtGui(const RenderOptions& options);

// `skyloom-cli render`: reads and checks the file, draws it and writes the picture atomically. `qt_gui`
// may be null where RenderNeedsQtGui(options) is false.
[[nodiscard]] ExitStatus RunRender(const RenderOptions& options, const QtGuiDrawing* qt_gui = nullptr);

}  // namespace skyloom::cli
