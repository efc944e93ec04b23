#pragma once

#include <QByteArray>
#include <QImage>

#include "picture/pipeline/fit_to_area.h"

namespace skyloom::testing {

// The area picture of the HEIF `file` as libheif decodes it whole (turned as the file says, a grid put
// together) to RGB, or to grey for a grey picture, each pixel then put through the program's rules (deep
// samples rounded by ScaleBits, grey in limited range stretched, straight alpha over black by OverBlack)
// and the picture fitted to the area. These are the pixels the loader gives the pictures it has libheif
// decode, and gave every picture before it shrank them from their planes. Null when libheif refuses it.
[[nodiscard]] QImage LibheifAreaPicture(const QByteArray& file, picture::Fit fit = picture::Fit::kStretch);

}  // namespace skyloom::testing
