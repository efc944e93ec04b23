#pragma once

#include <QtGlobal>

#include <span>
#include <variant>

#include "picture/decode_contract.h"

namespace skyloom::picture {

// Decodes `data` with Qt's image readers, the format recognised from the content, the first frame of an
// animation, and fits it to the area upright as the orientation recorded in the file says (see
// FitToArea). Refuses data that no reader recognises, that its reader cannot decode or that stops before
// the picture is complete, and a picture whose decoding would need more than kDecodeMemoryLimit, counting
// the `held_bytes` the data already takes in memory.
[[nodiscard]] DecodeOutcome DecodeWithQt(const DecodeRequest& request);

}  // namespace skyloom::picture
