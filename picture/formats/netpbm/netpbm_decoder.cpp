#include "picture/formats/netpbm/netpbm_decoder.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "picture/pipeline/pixel_rules.h"
#include "picture/formats/whole_picture.h"

namespace skyloom::picture {
namespace {

constexpr std::uint32_t kLargestMaxval = 65535;
// Larger sizes cannot be decoded within the memory limit anyway; the bound keeps the arithmetic small.
constexpr std::uint32_t kLargestSide = 1u << 30;

bool IsSpace(unsigned char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\v' || byte == '\f';
}
bool IsDigit(unsigned char byte) { return byte >= '0' && byte <= '9'; }

const char* FormatName(char kind) {
  switch (kind) {
    case '1':
    case '4':
      return "PBM";
    case '2':
    case '5':
      return "PGM";
    default:
      return "PPM";
  }
}

// Reads the header's numbers and a plain picture's samples: decimal numbers between white space and
// comments that run from '#' to the end of the line.
class TextReader {
 public:
  TextReader(std::span<const unsigned char> data, std::size_t position) : data_(data), position_(position) {}

  [[nodiscard]] std::size_t Position() const { return position_; }
  [[nodiscard]] bool AtEnd() const { return position_ >= data_.size(); }

  void SkipSpaceAndComments() {
    while (position_ < data_.size()) {
      if (IsSpace(data_[position_])) {
        ++position_;
      } else if (data_[position_] == '#') {
        while (position_ < data_.size() && data_[position_] != '\n' && data_[position_] != '\r') ++position_;
      } else {
        return;
      }
    }
  }

  // The next number, at most `largest`; nullopt at the end of the data, when something else stands
  // there, or when the number is larger.
  std::optional<std::uint32_t> Number(std::uint32_t largest) {
    SkipSpaceAndComments();
    if (AtEnd() || !IsDigit(data_[position_])) return std::nullopt;
    std::uint64_t value = 0;
    while (position_ < data_.size() && IsDigit(data_[position_])) {
      value = value * 10 + (data_[position_++] - '0');
      if (value > largest) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
  }

  // One digit '0' or '1' of a plain PBM, which needs no space between samples.
  std::optional<std::uint32_t> Bit() {
    SkipSpaceAndComments();
    if (AtEnd() || (data_[position_] != '0' && data_[position_] != '1')) return std::nullopt;
    return static_cast<std::uint32_t>(data_[position_++] - '0');
  }

 private:
  std::span<const unsigned char> data_;
  std::size_t position_;
};

}  // namespace

bool LooksLikeNetpbm(std::span<const unsigned char> data) {
  return data.size() >= 3 && data[0] == 'P' && data[1] >= '1' && data[1] <= '6' &&
         (IsSpace(data[2]) || data[2] == '#');
}

DecodeOutcome DecodeNetpbm(const DecodeRequest& request) {
  const std::span<const unsigned char> data = request.data;
  Q_ASSERT(LooksLikeNetpbm(data));
  const char kind = static_cast<char>(data[1]);
  const char* format = FormatName(kind);
  const bool plain = kind <= '3';
  const bool bitmap = kind == '1' || kind == '4';
  const int channels = kind == '3' || kind == '6' ? 3 : 1;

  TextReader header(data, 2);
  const auto field = [&](std::uint32_t largest, const char* what) -> std::variant<std::uint32_t, LoadError> {
    header.SkipSpaceAndComments();
    if (header.AtEnd()) return TruncatedData(format);
    const std::optional<std::uint32_t> value = header.Number(largest);
    if (!value || *value == 0) {
      return DamagedData(format, QStringLiteral("its %1 is not a number from 1 to %2").arg(QString::fromLatin1(what)).arg(largest));
    }
    return *value;
  };
  const auto width = field(kLargestSide, "width");
  if (auto* error = std::get_if<LoadError>(&width)) return *error;
  const auto height = field(kLargestSide, "height");
  if (auto* error = std::get_if<LoadError>(&height)) return *error;
  std::variant<std::uint32_t, LoadError> maxval = std::uint32_t{1};
  if (!bitmap) maxval = field(kLargestMaxval, "maxval");
  if (auto* error = std::get_if<LoadError>(&maxval)) return *error;
  const std::uint32_t max = std::get<std::uint32_t>(maxval);

  const PixelSize size(static_cast<int>(std::get<std::uint32_t>(width)),
                       static_cast<int>(std::get<std::uint32_t>(height)));
  if (auto error = CheckWholePictureMemory(request, size)) return *error;
  const qint64 samples = qint64{size.width()} * size.height() * channels;

  // A raw picture begins after the one white-space byte that ends the header.
  std::size_t position = header.Position();
  if (!plain) {
    if (position >= data.size()) return TruncatedData(format);
    if (!IsSpace(data[position])) return DamagedData(format, QStringLiteral("its header does not end in white space"));
    ++position;
  }
  // Enough bytes for every sample is checked before anything is decoded: raw samples take one or two
  // bytes, or a bit in rows of whole bytes; plain ones at least a digit and, but for PBM, a space.
  const qint64 available = static_cast<qint64>(data.size() - position);
  const qint64 sample_bytes = max > 255 ? 2 : 1;
  const qint64 least_bytes = kind == '4'  ? (qint64{size.width()} + 7) / 8 * size.height()
                             : kind == '1' ? samples
                             : plain       ? 2 * samples - 1
                                           : samples * sample_bytes;
  if (available < least_bytes) return TruncatedData(format);

  auto created = NewWholePicture(size);
  if (auto* error = std::get_if<LoadError>(&created)) return *error;
  Raster& image = std::get<Raster>(created);

  TextReader text(data, position);
  std::uint32_t sample[3] = {};
  for (int y = 0; y < size.height(); ++y) {
    Pixel* row = image.Row(y);
    const std::size_t bitmap_row = position + std::size_t(y) * std::size_t((size.width() + 7) / 8);
    for (int x = 0; x < size.width(); ++x) {
      for (int channel = 0; channel < channels; ++channel) {
        if (kind == '4') {
          sample[channel] = (data[bitmap_row + std::size_t(x / 8)] >> (7 - x % 8)) & 1u;
        } else if (plain) {
          const std::optional<std::uint32_t> value = kind == '1' ? text.Bit() : text.Number(max);
          if (!value) {
            text.SkipSpaceAndComments();
            if (text.AtEnd()) return TruncatedData(format);
            return DamagedData(format, QStringLiteral("a sample is not a number from 0 to its maxval %1").arg(max));
          }
          sample[channel] = *value;
        } else {
          const std::size_t at = position + std::size_t((qint64{y} * size.width() + x) * channels + channel) *
                                                std::size_t(sample_bytes);
          sample[channel] = sample_bytes == 2 ? (std::uint32_t{data[at]} << 8) | data[at + 1] : data[at];
          if (sample[channel] > max) {
            return DamagedData(format, QStringLiteral("sample %1 is above its maxval %2").arg(sample[channel]).arg(max));
          }
        }
      }
      if (bitmap) {
        // In a bitmap 1 is black.
        const int grey = sample[0] != 0 ? 0 : 255;
        row[x] = OpaquePixel(grey, grey, grey);
      } else if (channels == 1) {
        const int grey = ScaleChannel(sample[0], max);
        row[x] = OpaquePixel(grey, grey, grey);
      } else {
        row[x] = OpaquePixel(ScaleChannel(sample[0], max), ScaleChannel(sample[1], max), ScaleChannel(sample[2], max));
      }
    }
  }
  return FitWholePicture(image, WholePixels::kOpaque, request);
}

}  // namespace skyloom::picture
