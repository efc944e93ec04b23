#pragma once

#include <span>

#include "picture/decode_contract.h"

namespace skyloom::picture {

// Whether `data` starts as a WebP file does: a RIFF header whose form type is WEBP.
[[nodiscard]] bool LooksLikeWebp(std::span<const unsigned char> data);

// Decodes the WebP `data` with libwebp, lossy or lossless, or the first frame of an animation placed on its
// canvas, and fits it to the area as `request` asks, upright as its EXIF chunk says. Transparency, where the
// file says it has some, is put over black (OverBlack); where it says it has none, the pixels are shown as
// stored. The data is handed to libwebp a piece at a time and each row goes into the resampler as soon as
// libwebp has written it, so the picture is never in memory whole (a lossless one is, inside libwebp) and
// its pixels are those of the whole picture resampled. Refuses data that ends before the picture does, data
// libwebp cannot decode, an animation's canvas of more pixels than a WebP picture may have, and a picture
// whose decoding would need more than the memory limit, counting libwebp's own buffers and the
// `request.held_bytes` its data already takes.
//
// libwebp's own scaler is not used: it is no faster for a lossless picture, and it shrinks a lossy one in
// its own colours, before they are turned to RGB, which puts sharp edges of strong colour far from the
// resampler's pixels.
[[nodiscard]] DecodeOutcome DecodeWebp(const DecodeRequest& request);

}  // namespace skyloom::picture
