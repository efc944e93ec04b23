#include "picture/formats/heif/heif_coded_chroma.h"

#include <cstdint>
#include <functional>

namespace skyloom::picture {
namespace {

std::uint64_t BigEndian(std::span<const unsigned char> bytes, std::size_t at, int count) {
  std::uint64_t value = 0;
  for (int index = 0; index < count; ++index) value = value << 8 | bytes[at + std::size_t(index)];
  return value;
}

// Calls `visit` with the type and contents of each box in `bytes`, in order, until it returns false; stops
// at a box whose size runs past the end.
void ForEachBox(std::span<const unsigned char> bytes,
                const std::function<bool(std::uint32_t type, std::span<const unsigned char> contents)>& visit) {
  std::size_t at = 0;
  while (bytes.size() - at >= 8) {
    std::uint64_t size = BigEndian(bytes, at, 4);
    const auto type = static_cast<std::uint32_t>(BigEndian(bytes, at + 4, 4));
    std::size_t header = 8;
    if (size == 1) {
      if (bytes.size() - at < 16) return;
      size = BigEndian(bytes, at + 8, 8);
      header = 16;
    } else if (size == 0) {
      size = bytes.size() - at;
    }
    if (size < header || size > bytes.size() - at) return;
    if (!visit(type, bytes.subspan(at + header, std::size_t(size) - header))) return;
    at += std::size_t(size);
  }
}

constexpr std::uint32_t Type(const char (&name)[5]) {
  return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16 |
         std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint32_t(std::uint8_t(name[3]));
}

// The box of `type` directly inside `bytes`, or an empty span.
std::span<const unsigned char> Child(std::span<const unsigned char> bytes, std::uint32_t type) {
  std::span<const unsigned char> found;
  ForEachBox(bytes, [&](std::uint32_t box, std::span<const unsigned char> contents) {
    if (box != type) return true;
    found = contents;
    return false;
  });
  return found;
}

}  // namespace

std::optional<CodedChroma> CodedChromaOf(std::span<const unsigned char> data) {
  const std::span<const unsigned char> meta = Child(data, Type("meta"));
  // The meta box is a full box: a version and flags come first.
  if (meta.size() < 4) return std::nullopt;
  const std::span<const unsigned char> properties = Child(Child(meta.subspan(4), Type("iprp")), Type("ipco"));
  std::optional<CodedChroma> colour;
  bool monochrome = false;
  bool readable = true;
  ForEachBox(properties, [&](std::uint32_t type, std::span<const unsigned char> contents) {
    std::optional<CodedChroma> chroma;
    if (type == Type("hvcC")) {
      // After the profile, level and segmentation fields, the low two bits of byte 16 are chroma_format_idc.
      if (contents.size() < 17) return readable = false;
      constexpr CodedChroma kByIdc[] = {CodedChroma::kMonochrome, CodedChroma::k420, CodedChroma::k422,
                                        CodedChroma::k444};
      chroma = kByIdc[contents[16] & 3];
    } else if (type == Type("av1C")) {
      // Byte 2: tier, two depth flags, monochrome, subsampling in x and in y, chroma position.
      if (contents.size() < 3) return readable = false;
      const unsigned char flags = contents[2];
      if ((flags & 0x10) != 0) {
        chroma = CodedChroma::kMonochrome;
      } else {
        const bool across = (flags & 0x08) != 0;
        const bool down = (flags & 0x04) != 0;
        if (down && !across) return readable = false;
        chroma = across ? (down ? CodedChroma::k420 : CodedChroma::k422) : CodedChroma::k444;
      }
    } else {
      return true;
    }
    if (*chroma == CodedChroma::kMonochrome) {
      monochrome = true;
    } else if (colour && *colour != *chroma) {
      return readable = false;
    } else {
      colour = chroma;
    }
    return true;
  });
  if (!readable) return std::nullopt;
  if (colour) return colour;
  if (monochrome) return CodedChroma::kMonochrome;
  return std::nullopt;
}

}  // namespace skyloom::picture
