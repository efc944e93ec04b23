/*
 * Reads a picture written as C source text straight from the bytes, without a compiler or a copy
 * of the text. Two definitions give the size, the text before the opening brace gives the width of
 * a value, and the values after it are read in order into an opaque raster that is then fitted to
 * the area. The number reader moves a view along the text, so each step starts where the one
 * before stopped. The size is checked against memory and against the length of the text before the
 * raster is allocated.
 */
#include "picture/formats/xbm/xbm_decoder.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "picture/formats/whole_picture.h"

namespace skyloom::picture {
namespace {

constexpr const char* kFormat = "XBM";
// Fits in an int, so the sides stay positive when they are cast for PixelSize.
constexpr std::uint32_t kLargestSide = 1u << 30;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsWordCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// The view points into the request's bytes and lives no longer than they do.
std::string_view TextOf(std::span<const unsigned char> data) {
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

std::string_view SkipSpace(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  return text;
}

// A C integer at the start of `text` (decimal, or hexadecimal after 0x), at most `largest`; the text
// after it is left in `text`.
std::optional<std::uint32_t> Integer(std::string_view& text, std::uint32_t largest) {
  text = SkipSpace(text);
  int base = 10;
  // A character must follow the x for the prefix to count; a bare "0x" at the end of the text
  // reads as 0 and leaves the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  std::uint64_t value = 0;
  std::size_t digits = 0;
  for (; digits < text.size(); ++digits) {
    const char c = text[digits];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) break;
    value = value * std::uint64_t(base) + std::uint64_t(digit);
    // Checked after each digit, so the value never exceeds 32 bits before the next multiplication,
    // and a number of any length cannot overflow.
    if (value > largest) return std::nullopt;
  }
  // By now the space and an "0x" are already gone from the text, even though no number is
  // returned.
  if (digits == 0) return std::nullopt;
  text.remove_prefix(digits);
  return static_cast<std::uint32_t>(value);
}

// The value of the first "#define <name><suffix> <value>" line.
std::optional<std::uint32_t> Defined(std::string_view text, std::string_view suffix) {
  for (std::size_t at = text.find("#define"); at != std::string_view::npos; at = text.find("#define", at + 1)) {
    std::string_view rest = SkipSpace(text.substr(at + 7));
    std::size_t name_end = 0;
    while (name_end < rest.size() && IsWordCharacter(rest[name_end])) ++name_end;
    const std::string_view name = rest.substr(0, name_end);
    // For "_width", "#define cat_width 16" matches and gives 16, while "#define cat_x_hot 3" is
    // passed over.
    if (name.size() < suffix.size() || name.substr(name.size() - suffix.size()) != suffix) continue;
    rest.remove_prefix(name_end);
    // The first matching name settles the answer: if its value cannot be read, later definitions
    // are not tried.
    return Integer(rest, kLargestSide);
  }
  return std::nullopt;
}

}  // namespace

bool LooksLikeXbm(std::span<const unsigned char> data) {
  const std::string_view text = SkipSpace(TextOf(data));
  if (!text.starts_with("#define")) return false;
  // Without a line break, find gives npos and the whole text counts as the first line.
  const std::string_view first_line = text.substr(0, text.find('\n'));
  return first_line.find("_width") != std::string_view::npos;
}

DecodeOutcome DecodeXbm(const DecodeRequest& request) {
  const std::span<const unsigned char> data = request.data;
  const std::string_view text = TextOf(data);
  // Each search starts from the top of the text, so the two definitions may stand in either order.
  const std::optional<std::uint32_t> width = Defined(text, "_width");
  const std::optional<std::uint32_t> height = Defined(text, "_height");
  if (!width || !height || *width == 0 || *height == 0) {
    return DamagedData(kFormat, QStringLiteral("it does not define a width and a height of at least 1"));
  }
  const std::size_t open = text.find('{');
  if (open == std::string_view::npos) return TruncatedData(kFormat);
  // The array's type stands between the last definition and the brace: short values hold 16 pixels.
  const std::string_view before_values = text.substr(0, open);
  const std::size_t last_define = before_values.rfind("#define");
  const std::string_view declaration =
      last_define == std::string_view::npos ? before_values : before_values.substr(last_define);
  const bool sixteen_bit = declaration.find("short") != std::string_view::npos;
  const int bits_per_value = sixteen_bit ? 16 : 8;
  const std::uint32_t largest_value = sixteen_bit ? 0xFFFF : 0xFF;

  const PixelSize size(static_cast<int>(*width), static_cast<int>(*height));
  if (auto error = CheckWholePictureMemory(request, size)) return *error;
  // Rounded up, as each row starts with a new value: 10 pixels take two 8-bit values or one 16-bit
  // value.
  const qint64 values_per_row = (qint64{size.width()} + bits_per_value - 1) / bits_per_value;
  // Every value takes at least a digit and a comma: checked before anything is decoded.
  std::string_view values = text.substr(open + 1);
  // The last value needs no comma, hence the minus one: 10 x 3 pixels in 8-bit values need 6 of
  // them, at least 11 characters.
  if (qint64(values.size()) < 2 * values_per_row * size.height() - 1) return TruncatedData(kFormat);

  auto created = NewWholePicture(size);
  if (auto* error = std::get_if<LoadError>(&created)) return *error;
  Raster& image = std::get<Raster>(created);
  for (int y = 0; y < size.height(); ++y) {
    Pixel* row = image.Row(y);
    for (qint64 index = 0; index < values_per_row; ++index) {
      values = SkipSpace(values);
      // A comma is due before each value but the very first; the start of a new pixel row makes no
      // difference to the list.
      if (index > 0 || y > 0) {
        if (values.empty()) return TruncatedData(kFormat);
        if (values.front() != ',') {
          if (values.front() == '}') return DamagedData(kFormat, QStringLiteral("it holds fewer values than its %1 x %2 pixels need").arg(size.width()).arg(size.height()));
          return DamagedData(kFormat, QStringLiteral("its values are not a list separated by commas"));
        }
        values.remove_prefix(1);
      }
      const std::optional<std::uint32_t> value = Integer(values, largest_value);
      if (!value) {
        // Integer fails both at the end of the text and on a bad or too large value such as 0x100
        // in 8 bits; what is left of the text tells them apart.
        if (SkipSpace(values).empty()) return TruncatedData(kFormat);
        return DamagedData(kFormat, QStringLiteral("a value is not a number from 0 to %1").arg(largest_value));
      }
      // The first pixel is the lowest bit.
      for (int bit = 0; bit < bits_per_value; ++bit) {
        // At a width of 10, the second 8-bit value fills x = 8 and 9, and its other six bits are
        // dropped. A first value of 0x05 makes pixels 0 and 2 black.
        const qint64 x = index * bits_per_value + bit;
        if (x >= size.width()) break;
        row[x] = ((*value >> bit) & 1u) != 0 ? OpaquePixel(0, 0, 0) : OpaquePixel(255, 255, 255);
      }
    }
  }
  // Text after the last value needed is not read, so a trailing comma or further values do no
  // harm.
  return FitWholePicture(image, WholePixels::kOpaque, request);
}

}  // namespace skyloom::picture
