/*
 * Recognises TGA data and decodes it into a whole picture. Recognition and decoding share one
 * reading of the 18-byte header and one check of its fields, though a footer signature alone is
 * enough for recognition. Decoding then settles what the alpha bits mean, builds the colour table
 * if there is one, and checks that enough bytes remain before making the picture. Stored values
 * become colours one at a time and go to a writer that places them by the header's row and column
 * directions.
 */
#include "picture/formats/tga/tga_decoder.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "picture/pipeline/pixel_rules.h"
#include "picture/formats/whole_picture.h"

namespace skyloom::picture {
namespace {

constexpr const char* kFormat = "TGA";
constexpr std::size_t kHeaderSize = 18;
constexpr std::size_t kFooterSize = 26;
constexpr char kFooterSignature[] = "TRUEVISION-XFILE.";  // with its terminating zero, 18 bytes
constexpr std::size_t kExtensionSize = 495;
constexpr std::size_t kAttributesTypeAt = 494;  // in the extension area
constexpr int kRunLengthPacketPixels = 128;

// kRunLength is a flag on top of the other three: type 10 is 8 + 2, run-length coded true colour.
enum ImageType : unsigned { kColourMapped = 1, kTrueColour = 2, kGrey = 3, kRunLength = 8 };

enum class Alpha { kNone, kStraight, kPremultiplied };

struct TgaHeader {
  unsigned id_length;
  unsigned colour_map_type;
  unsigned image_type;  // kRunLength added to one of the others when run-length coded
  unsigned map_first;
  unsigned map_length;
  unsigned map_entry_bits;
  int width;
  int height;
  unsigned pixel_bits;
  unsigned alpha_bits;
  bool right_to_left;
  bool top_to_bottom;
};

// Reads up to byte 17, so callers check for kHeaderSize bytes first. The values are listed in the
// order of TgaHeader's fields, which must change together with them.
TgaHeader ReadHeader(std::span<const unsigned char> data) {
  // One byte holds three fields: 0x28, for example, gives 8 alpha bits, left to right, top to
  // bottom.
  const unsigned descriptor = data[17];
  return {data[0],
          data[1],
          data[2],
          Le16At(data, 3),
          Le16At(data, 5),
          data[7],
          static_cast<int>(Le16At(data, 12)),
          static_cast<int>(Le16At(data, 14)),
          data[16],
          descriptor & 0x0Fu,
          (descriptor & 0x10u) != 0,
          (descriptor & 0x20u) != 0};
}

// The size check asks for 18 + 26 = 44 bytes, so a footer cannot overlap the header. The signature
// is compared with the file's last 18 bytes, terminating zero included.
bool HasFooter(std::span<const unsigned char> data) {
  return data.size() >= kHeaderSize + kFooterSize &&
         std::memcmp(data.data() + data.size() - sizeof kFooterSignature, kFooterSignature,
                     sizeof kFooterSignature) == 0;
}

bool IsMapEntrySize(unsigned bits) { return bits == 15 || bits == 16 || bits == 24 || bits == 32; }

// Why the header cannot describe a TGA picture this reader shows, or empty when it can.
QString HeaderProblem(const TgaHeader& header) {
  const unsigned kind = header.image_type & ~unsigned{kRunLength};
  if (header.colour_map_type > 1) return QStringLiteral("colour map type %1 is unknown").arg(header.colour_map_type);
  if (kind < kColourMapped || kind > kGrey || (header.image_type & ~unsigned{kRunLength | 3}) != 0) {
    return QStringLiteral("image type %1 is unknown").arg(header.image_type);
  }
  // Refuses both mismatches: colour-mapped pixels without a map, and true-colour or grey pixels
  // that come with one.
  if ((kind == kColourMapped) != (header.colour_map_type == 1)) {
    return QStringLiteral("image type %1 does not go with colour map type %2")
        .arg(header.image_type)
        .arg(header.colour_map_type);
  }
  if (header.colour_map_type == 1 && (!IsMapEntrySize(header.map_entry_bits) || header.map_length == 0)) {
    return QStringLiteral("its colour map of %1 entries of %2 bits is not valid")
        .arg(header.map_length)
        .arg(header.map_entry_bits);
  }
  const unsigned bits = header.pixel_bits;
  // For colour-mapped pixels this is the size of an index, not of a colour; for grey, 16 bits are
  // a grey byte and an alpha byte.
  const bool valid_depth = kind == kTrueColour ? IsMapEntrySize(bits) : bits == 8 || bits == 16;
  if (!valid_depth) return QStringLiteral("%1 bits a pixel is not valid for image type %2").arg(bits).arg(header.image_type);
  if (header.width == 0 || header.height == 0) return QStringLiteral("the picture has no pixels");
  return {};
}

// The colour a pixel of 15, 16, 24 or 32 bits stands for (blue first, as TGA stores it), with alpha 255
// unless `alpha` uses the pixel's alpha bits.
Pixel ColourOf(const unsigned char* bytes, unsigned bits, Alpha alpha) {
  if (bits == 15 || bits == 16) {
    const std::uint32_t value = std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8);
    // The top bit is all the alpha there is: 0x7C00 is red 31 with the bit clear, so it gets alpha
    // 0, or 255 under kNone.
    const unsigned opacity = alpha == Alpha::kNone || (value & 0x8000u) != 0 ? 255 : 0;
    return StraightPixel(ScaleBits((value >> 10) & 0x1F, 5), ScaleBits((value >> 5) & 0x1F, 5),
                         ScaleBits(value & 0x1F, 5), static_cast<int>(opacity));
  }
  const int opacity = bits == 32 && alpha != Alpha::kNone ? bytes[3] : 255;
  return StraightPixel(bytes[2], bytes[1], bytes[0], opacity);
}

// The alpha the file's pixels carry: the extension area's attributes type decides when there is one.
Alpha AlphaOf(std::span<const unsigned char> data, const TgaHeader& header) {
  // A header that declares no alpha bits settles it, whatever an extension area says.
  if (header.alpha_bits == 0) return Alpha::kNone;
  if (HasFooter(data)) {
    const std::size_t extension = Le32At(data, data.size() - kFooterSize);
    // The footer's first four bytes are the extension area's offset, zero for none. The area must
    // end before the footer: in a file of 1000 bytes the footer starts at 974, so the offset can
    // be at most 479. Comparing the offset first keeps the unsigned subtraction from wrapping.
    if (extension != 0 && extension <= data.size() - kFooterSize &&
        data.size() - kFooterSize - extension >= kExtensionSize) {
      switch (data[extension + kAttributesTypeAt]) {
        case 3:
          return Alpha::kStraight;
        case 4:
          return Alpha::kPremultiplied;
        default:
          return Alpha::kNone;
      }
    }
  }
  // With no footer, or no extension area that fits, the declared alpha bits are taken at their
  // word.
  return Alpha::kStraight;
}

// Turns the stored pixel values, in file order, into the picture's pixels.
class PixelWriter {
 public:
  PixelWriter(Raster& image, const TgaHeader& header)
      : image_(image),
        width_(header.width),
        height_(header.height),
        right_to_left_(header.right_to_left),
        top_to_bottom_(header.top_to_bottom) {}

  [[nodiscard]] bool Done() const { return row_ == height_; }

  // Must not be called once Done() is true, since the row would then lie outside the picture.
  // Stored bottom to top, a picture 3 rows high has its first row put at y = 2.
  void Put(Pixel colour) {
    const int x = right_to_left_ ? width_ - 1 - column_ : column_;
    const int y = top_to_bottom_ ? row_ : height_ - 1 - row_;
    image_.Row(y)[x] = colour;
    if (++column_ == width_) {
      column_ = 0;
      ++row_;
    }
  }

 private:
  Raster& image_;
  int width_;
  int height_;
  bool right_to_left_;
  bool top_to_bottom_;
  int column_ = 0;
  int row_ = 0;
};

}  // namespace

bool LooksLikeTga(std::span<const unsigned char> data) {
  if (data.size() < kHeaderSize) return false;
  // The signature is enough, even with a header that HeaderProblem refuses; DecodeTga then reports
  // such a file as damaged. Without it, the header's fields have to be convincing by themselves.
  if (HasFooter(data)) return true;
  const TgaHeader header = ReadHeader(data);
  if (!HeaderProblem(header).isEmpty() || (data[17] & 0xC0u) != 0) return false;
  // Without a colour map its five fields are zero; an ICO or CUR file has its count of images there.
  if (header.colour_map_type == 0 && (header.map_first != 0 || header.map_length != 0 || header.map_entry_bits != 0)) {
    return false;
  }
  return true;
}

DecodeOutcome DecodeTga(const DecodeRequest& request) {
  const std::span<const unsigned char> data = request.data;
  if (data.size() < kHeaderSize) return TruncatedData(kFormat);
  const TgaHeader header = ReadHeader(data);
  if (const QString problem = HeaderProblem(header); !problem.isEmpty()) return DamagedData(kFormat, problem);
  const PixelSize size(header.width, header.height);
  if (auto error = CheckWholePictureMemory(request, size)) return *error;

  const Alpha alpha = AlphaOf(data, header);
  const unsigned kind = header.image_type & ~unsigned{kRunLength};
  const bool run_length = (header.image_type & kRunLength) != 0;
  // Rounded up to whole bytes: 15 bits take 2.
  const std::size_t pixel_bytes = (header.pixel_bits + 7) / 8;
  std::size_t position = kHeaderSize + header.id_length;

  // A colour map, stored as true-colour pixels, becomes a table of colours.
  std::vector<Pixel> colour_map;
  if (header.colour_map_type == 1) {
    const std::size_t entry_bytes = (header.map_entry_bits + 7) / 8;
    const std::size_t map_bytes = entry_bytes * header.map_length;
    // The identification field may already reach past the end of the data, so `position` is
    // compared before it is subtracted.
    if (position > data.size() || data.size() - position < map_bytes) return TruncatedData(kFormat);
    colour_map.resize(header.map_length);
    for (std::size_t entry = 0; entry < header.map_length; ++entry) {
      colour_map[entry] = ColourOf(data.data() + position + entry * entry_bytes, header.map_entry_bits, alpha);
    }
    position += map_bytes;
  }
  // Needed without a colour map too; from here on `position` is at most the data's size, which the
  // subtractions below rely on.
  if (position > data.size()) return TruncatedData(kFormat);

  // Enough bytes for every pixel is checked before anything is decoded: each pixel stored once, or at
  // best one packet of a count byte and one pixel for every 128 pixels.
  const qint64 pixels = qint64{header.width} * header.height;
  const qint64 available = static_cast<qint64>(data.size() - position);
  // 300 pixels of 3 bytes need 900 bytes stored plainly, but run-length coded at least (300 + 127)
  // / 128 = 3 packets of 4 bytes, 12 in all. The second is only a lower bound, so the packets are
  // checked again as they are read.
  const qint64 least_bytes = run_length ? (pixels + kRunLengthPacketPixels - 1) / kRunLengthPacketPixels *
                                              qint64(1 + pixel_bytes)
                                        : pixels * qint64(pixel_bytes);
  if (available < least_bytes) return TruncatedData(kFormat);

  auto created = NewWholePicture(size);
  if (auto* error = std::get_if<LoadError>(&created)) return *error;
  Raster& image = std::get<Raster>(created);

  // The first bad colour index is kept here while decoding goes on with black in its place; the
  // picture is then refused at the end.
  QString damage;
  const auto colour_at = [&](const unsigned char* bytes) -> Pixel {
    if (kind == kColourMapped) {
      const unsigned index = header.pixel_bits == 8 ? bytes[0] : bytes[0] | (unsigned{bytes[1]} << 8);
      // Indexes count from map_first: with map_first 16 and 240 entries, index 16 is entry 0 and
      // 255 is entry 239. The first comparison keeps the subtraction from wrapping below zero.
      if (index < header.map_first || index - header.map_first >= colour_map.size()) {
        if (damage.isEmpty()) damage = QStringLiteral("colour index %1 is not in its colour map").arg(index);
        return OpaquePixel(0, 0, 0);
      }
      return colour_map[index - header.map_first];
    }
    if (kind == kGrey) {
      const int opacity = header.pixel_bits == 16 && alpha != Alpha::kNone ? bytes[1] : 255;
      return StraightPixel(bytes[0], bytes[0], bytes[0], opacity);
    }
    return ColourOf(bytes, header.pixel_bits, alpha);
  };
  // Premultiplied colours are what shows over black: the picture is opaque.
  const auto shown = [&](Pixel colour) { return alpha == Alpha::kPremultiplied ? colour | 0xFF000000u : colour; };

  PixelWriter writer(image, header);
  // No bounds check is needed in this loop, as least_bytes was exactly what it reads.
  if (!run_length) {
    for (qint64 pixel = 0; pixel < pixels; ++pixel, position += pixel_bytes) {
      writer.Put(shown(colour_at(data.data() + position)));
    }
  } else {
    // Packets may run on from one row into the next.
    while (!writer.Done()) {
      // Either kind of packet has a count byte and at least one pixel.
      if (data.size() - position < 1 + pixel_bytes) return TruncatedData(kFormat);
      const unsigned packet = data[position++];
      // The low seven bits hold the count less one: 0x83 repeats one pixel 4 times, 0x03 is
      // followed by 4 pixels of their own.
      const int count = static_cast<int>(packet & 0x7Fu) + 1;
      const bool repeated = (packet & 0x80u) != 0;
      if (!repeated && data.size() - position < std::size_t(count) * pixel_bytes) return TruncatedData(kFormat);
      const Pixel run_colour = repeated ? shown(colour_at(data.data() + position)) : 0;
      // A last packet that holds more pixels than the picture has left is cut short, not refused.
      for (int index = 0; index < count && !writer.Done(); ++index) {
        if (repeated) {
          writer.Put(run_colour);
        } else {
          writer.Put(shown(colour_at(data.data() + position + std::size_t(index) * pixel_bytes)));
        }
      }
      position += repeated ? pixel_bytes : std::size_t(count) * pixel_bytes;
    }
  }
  if (!damage.isEmpty()) return DamagedData(kFormat, damage);
  // Premultiplied pictures count as opaque here because `shown` has set their alpha to 255.
  return FitWholePicture(image, alpha == Alpha::kStraight ? WholePixels::kStraight : WholePixels::kOpaque, request);
}

}  // namespace skyloom::picture
