#pragma once

#include <optional>
#include <span>

namespace skyloom::picture {

// How the colour pictures of a HEIF file are coded, read from the decoder configurations (hvcC, av1C) of
// its item properties: luma alone, or luma with chroma at 4:2:0, 4:2:2 or 4:4:4.
enum class CodedChroma { kMonochrome, k420, k422, k444 };

// The chroma that every colour picture of the HEIF `data` is coded with; monochrome when all of its pictures
// are; nothing when its configurations disagree, cannot be read or are of another codec. A monochrome
// picture beside colour ones is the colour picture's alpha or depth, and does not count.
[[nodiscard]] std::optional<CodedChroma> CodedChromaOf(std::span<const unsigned char> data);

}  // namespace skyloom::picture
