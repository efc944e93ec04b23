#pragma once

#include <optional>
#include <string>

#include "btg/reader.h"

namespace skyloom::cli {

// Why Create Background cannot have made the mesh of `file`, or nothing when it can: either no
// vertex and no polygon (the file saved before any Create Background), or the 1332 grid vertices,
// each at its grid place with AL and BR 255 and no colour value from 1 to 3 (sampling makes those
// 0), and exactly the triangles of the grid's strips that have a non-black corner, in the order
// the strips are walked. A file can be valid, written as Skyloom writes it, and still hold a mesh
// that no picture gives. The reason is one phrase in lower case: "vertex 37 is at X 18, Y 14;
// Create Background puts it at X 18, Y 13". Precondition: `file` came from ReadBackground.
[[nodiscard]] std::optional<std::string> WhyNotMadeByCreateBackground(const btg::BackgroundFile& file);

}  // namespace skyloom::cli
