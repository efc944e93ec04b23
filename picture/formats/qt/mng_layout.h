#pragma once

#include <QtGlobal>

#include <span>

namespace skyloom::picture {

// The largest image an MNG stream holds, by the sizes its image headers declare. Qt reports the frame
// size of the stream's header, but the MNG library allocates each embedded image at its own size first.
struct MngLargestImage {
  qint64 width = 0;
  qint64 height = 0;
  qint64 bytes = 0;  // what the MNG library takes for it at most: 16-bit RGBA, 8 bytes a pixel
};

[[nodiscard]] MngLargestImage FindLargestMngImage(std::span<const unsigned char> data);

}  // namespace skyloom::picture
