#pragma once

#include <QByteArray>

#include "cli/options.h"

namespace skyloom::cli {

// What render needs Qt Gui for lives in a module of the installation's own that the program opens only
// then: the wireframe and raster formats other than PNG. Every other command, the thumbnailer's render of a
// PNG and convert among them, runs without mapping Qt Gui and the dozens of libraries it brings (convert's
// loader opens Qt's image readers only for a picture they read, see picture/formats/qt/qt_readers.h).

// Runs `run`, a render, in the module; a module that cannot be opened is named with the system's reason.
[[nodiscard]] ExitStatus RunWithQtGui(const Invocation& run);

// Whether Qt's image writers write the lower-case suffix `suffix`; false when the module cannot be opened.
[[nodiscard]] bool QtGuiWrites(const QByteArray& suffix);

// The names of the module's two functions, as it exports them with C linkage.
inline constexpr char kRunWithQtGui[] = "skyloom_cli_run_with_qt_gui";
inline constexpr char kQtGuiWrites[] = "skyloom_cli_qt_gui_writes";
using RunWithQtGuiFunction = int(const Invocation* run) noexcept;
using QtGuiWritesFunction = bool(const QByteArray* suffix) noexcept;

}  // namespace skyloom::cli
