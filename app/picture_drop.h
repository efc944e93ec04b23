#pragma once

#include <QString>

class QMimeData;

namespace skyloom::app {

// What a drop onto the main window asks for: exactly one local file, which Load Image then loads
// as if the file dialog had given its path, or anything else, which is refused with one sentence.
struct PictureDrop {
  QString path;     // the one file dropped, as the file system names it; empty when refused
  QString refusal;  // why the drop is refused, in the program's message style; empty when a file
};

// Reads a drop: several files, a folder, or something that is not a local file (text, a web
// address, a picture's pixels) are refused. Whether the one file is a picture is for the loader to say.
[[nodiscard]] PictureDrop ReadPictureDrop(const QMimeData& data);

}  // namespace skyloom::app
