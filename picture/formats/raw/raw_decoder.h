#pragma once

#include <QtGlobal>

#include <span>
#include <variant>

#include "picture/decode_contract.h"

namespace skyloom::picture {

// Whether `data` is a camera's raw file: DNG, CR2, CR3, NEF, ARW, RAF, ORF, RW2 and the like. A file with
// the header of a raw format, or a TIFF with a DNG version, is one whether or not LibRaw can read it; any
// other TIFF is one when LibRaw recognises it. Only headers and directories are read.
[[nodiscard]] bool LooksLikeCameraRaw(std::span<const unsigned char> data);

// The raw file `data` as the picture area shows it, upright as the camera recorded: kAreaWidth x
// kAreaHeight opaque pixels. The JPEG preview the camera embedded is taken when it covers the area,
// since it is the picture the camera itself showed and costs a small fraction of developing the sensor
// data; otherwise LibRaw develops the sensor data at half size (one pixel for each 2 x 2 block of the
// colour filter), with the camera's white balance and the sRGB curve. Refuses a file whose data ends
// early, one LibRaw cannot read, and one whose decoding would need more than kDecodeMemoryLimit,
// counting what the data already takes in memory. The picture's size is the sensor picture's, also when
// the preview is shown in its place.
[[nodiscard]] DecodeOutcome DecodeCameraRaw(const DecodeRequest& request);

}  // namespace skyloom::picture
