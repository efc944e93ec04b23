#pragma once

#include <libheif/heif.h>

#include <cstdint>
#include <optional>
#include <variant>

#include "picture/formats/heif/heif_coded_item.h"
#include "picture/formats/heif/heif_grid_reader.h"
#include "picture/pipeline/fit_to_area.h"
#include "picture/pipeline/orientation.h"
#include "picture/pipeline/raster.h"

namespace skyloom::picture {

// A HEIF picture stored as one coded HEVC or AV1 picture, with what its decoding by the program's own
// decoders needs: its coded data and its alpha picture's, its size as stored, the transformation that
// turns it upright, and the colour profile of its colr box.
struct HeifCodedPicture {
  HeifCodedItem colour;
  std::optional<HeifCodedItem> alpha;
  PixelSize stored;
  Transformation upright = Transformation::kNone;
  std::optional<YCbCrEncoding> file_encoding;
};

// The primary picture of `meta` as such a picture: an 'hvc1' or 'av01' item with an ispe size and no clean
// aperture or essential property this reader does not know, and an alpha picture, if any, of the same
// codec, size and transformation. Nothing for anything else, which libheif decodes instead.
[[nodiscard]] std::optional<HeifCodedPicture> ReadCodedPicture(const HeifMeta& meta);

// `picture` decoded by the program's HEVC or AV1 decoder (each coded picture refused when it shows more
// than `most_pixels`), shrunk from its planes to the area by PlanesToArea, its alpha straight unless
// `premultiplied`, fitted as `area` asks and turned upright. Otherwise the decoder's failure,
// heif_error_Unsupported_feature for planes in a layout PlanesToArea does not convert or a decoder that is not
// installed, and heif_error_Memory_allocation_error for memory that was not there.
[[nodiscard]] std::variant<Raster, heif_error> DecodeCodedPicture(const HeifCodedPicture& picture, bool premultiplied,
                                                                  const AreaRequest& area, std::uint64_t most_pixels);

// The memory DecodeCodedPicture's shrinking takes at most besides the decoders' own.
[[nodiscard]] std::int64_t CodedPictureShrinkBytes(const HeifCodedPicture& picture);

}  // namespace skyloom::picture
