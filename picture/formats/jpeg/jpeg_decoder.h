#pragma once

#include <QtGlobal>

#include <span>
#include <variant>

#include "picture/decode_contract.h"

namespace skyloom::picture {

// A DCT scale of the decoder and the size it gives.
struct JpegScale {
  int numerator = 1;
  int denominator = 1;
  PixelSize size;
};

// The smallest scale, at most 1/1, at which a `width` x `height` JPEG still covers `target` in both
// directions; 1/1 when even that does not.
[[nodiscard]] JpegScale ChooseJpegScale(int width, int height, PixelSize target);

// The size a `size` JPEG stored turned by `upright` must be decoded to cover, fitted as `fit` says: for a
// stretch, the stored area size; for a crop, more, since only its middle is shown; for a pad, less.
[[nodiscard]] PixelSize ScaleTarget(PixelSize size, Transformation upright, Fit fit);

// Decodes the JPEG stream `data` at the smallest DCT scale that still covers the picture area once the
// picture stands upright, and fits it to the area upright: the pixels FitToArea makes of the decoded
// picture, though its rows are stretched a strip at a time as they are decoded and never held whole. Refuses a stream that has lost
// its end, one the decoder cannot read as it stands (its warnings about damaged data included), and one
// whose decoding would need more than kDecodeMemoryLimit, counting what the stream already takes in memory.
[[nodiscard]] DecodeOutcome DecodeJpeg(const DecodeRequest& request);

// The JPEG stream `data` embedded in another file, a camera's preview, decoded with every check DecodeJpeg
// makes and fitted to the area turned by `upright`, the file's own orientation, rather than by any the
// stream states. The picture's size is the file's `upright_size`, not the preview's, and the errors call it
// the camera's preview.
[[nodiscard]] DecodeOutcome DecodeJpegPreview(const DecodeRequest& request, Transformation upright,
                                              PixelSize upright_size);

}  // namespace skyloom::picture
