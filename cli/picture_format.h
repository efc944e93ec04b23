#pragma once

#include <QString>

namespace skyloom::cli {

// The name of the format of the picture file at `path`, told from its content by the same checks
// the picture loader makes, in the loader's order: "JPEG", "PNG", "HEIF" or "AVIF", "JPEG XL",
// "SVG", "PNM", "XBM", "BMP", "TGA", "ICO", "camera raw", else the name Qt's readers give ("GIF",
// "WEBP", "TIFF", ...). Empty when the file cannot be read or no reader knows it. For -v, which
// names the format of each picture it converted; the file is mapped, not read.
[[nodiscard]] QString PictureFormatName(const QString& path);

}  // namespace skyloom::cli
