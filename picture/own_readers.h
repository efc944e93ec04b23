#pragma once

#include <QImage>
#include <QtGlobal>

#include <span>
#include <variant>

#include "picture/picture_loader.h"

namespace skyloom::picture {

// Formats this program reads with readers of its own, because Qt's readers of them get the pixels wrong
// or miss the format: TGA (told from ICO by its footer and header fields), the netpbm family (PBM, PGM,
// PPM, any maxval), XBM (laid out in any lines), BMP of 16 or 32 bits a pixel (channels of any width)
// and ICO and CUR (whose translucent pixels Qt's reader premultiplies one too low for some colours).

// Whether one of these readers takes `data`.
[[nodiscard]] bool HasOwnReader(std::span<const unsigned char> data);

// Decodes `data`, for which HasOwnReader holds, with its reader; see DecodeTga, DecodeNetpbm, DecodeXbm,
// DecodeBitFieldsBmp and DecodeIco.
[[nodiscard]] std::variant<QImage, LoadError> DecodeWithOwnReader(std::span<const unsigned char> data,
                                                                  qint64 held_bytes);

}  // namespace skyloom::picture
