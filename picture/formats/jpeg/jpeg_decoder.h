#pragma once

#include <QtGlobal>

#include <span>
#include <variant>

#include "picture/decode_contract.h"
#include "picture/formats/jpeg/jpeg_to_area.h"

namespace skyloom::picture {

// Decodes the JPEG stream `data` as DecodeJpegToArea does, its own EXIF orientation turning it upright,
// with the sentences of a load's errors. Refuses as well a stream whose decoding would need more than
// kDecodeMemoryLimit, counting what the stream already takes in memory.
[[nodiscard]] DecodeOutcome DecodeJpeg(const DecodeRequest& request);

// The JPEG stream `data` embedded in another file, a camera's preview, decoded with every check DecodeJpeg
// makes and fitted to the area turned by `upright`, the file's own orientation, rather than by any the
// stream states. The picture's size is the file's `upright_size`, not the preview's, and the errors call it
// the camera's preview.
[[nodiscard]] DecodeOutcome DecodeJpegPreview(const DecodeRequest& request, Transformation upright,
                                              PixelSize upright_size);

}  // namespace skyloom::picture
