#pragma once

#include <QString>

namespace skyloom::cli {

// The name of the format of the picture file at `path`, as the picture loader's format table tells it
// from the content ("JPEG", "HEIF", "AVIF", "camera raw", "GIF", ...; see picture/format_table.h); empty
// when the file cannot be read or no reader knows it. For -v, which names the format of each picture it
// converted; the file is mapped, not read.
[[nodiscard]] QString PictureFormatName(const QString& path);

}  // namespace skyloom::cli
