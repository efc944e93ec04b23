#pragma once

#include <QByteArray>
#include <QList>

#include <span>

namespace skyloom::picture {

// The name of the Qt reader that recognises `data` ("gif", "tiff"), empty when none does or when Qt's readers
// cannot be opened (qt_readers.h). Each reader is asked by name, the way Qt's own recognition asks them (its
// plugins first, then the readers built into Qt), except the drawings' reader: so Qt opens no reader it will
// not use, and never its SVG plugin, which would follow a drawing's references and is no part of the program.
[[nodiscard]] QByteArray QtReaderFormat(std::span<const unsigned char> data);

// Every name Qt's readers here answer to, the drawings' reader's left out, found without loading any, nor
// Qt Gui: from the plugins' metadata and the names of the readers Qt Gui holds.
[[nodiscard]] QList<QByteArray> QtReaderNames();

}  // namespace skyloom::picture
