#include "picture/formats/svg/svg_decoder.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <utility>

#include "picture/limits/decode_limit.h"
#include "picture/formats/svg/svg_draw_count.h"
#include "picture/formats/svg/svg_renderer.h"
#include "picture/formats/svg/svg_self_contained.h"
#include "picture/formats/svg/svg_text.h"
#include "picture/pipeline/fit_to_area.h"

namespace skyloom::picture {
namespace {

// Enough for any XML declaration, comments and document type a drawing starts with.
constexpr qsizetype kHeadBytes = 4096;

QByteArray BytesOf(std::span<const unsigned char> data) {
  return QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
}

// What librsvg keeps of a drawing, measured on drawings of many small elements and of long paths: 250 000
// rectangles in 14.6 MB of text took 580 MB, 500 000 empty groups in 2.0 MB took 629 MB, 200 000 paths
// with long style attributes in 42 MB took 676 MB, and 2000 paths of 1000 points in 25 MB took 108 MB. These
// cover each with room to spare.
constexpr qint64 kTreeBytesPerElement = 2600;
constexpr qint64 kTreeBytesPerTextByte = 10;

// The drawing program itself, with librsvg, cairo and their libraries mapped: it draws a small drawing
// within an address space of 67 MiB, one with filters on its threads within 87 MiB, and text within 121 MiB
// on a system of 127 fonts. A system of many more fonts maps more of them, larger ones among them, for text.
constexpr qint64 kDrawingProgramBytes = qint64{128} << 20;
constexpr qint64 kFontBytes = qint64{128} << 20;

// The longest a drawing may take to draw, of the processor and in all: librsvg is stopped then. The
// heaviest of the drawings measured took 0.45 s (an illustration of 3000 curved shapes filled and stroked);
// a drawing the count lets through can still take longer, as one of many filters or masks does.
constexpr std::chrono::seconds kMostProcessorTime{3};
constexpr std::chrono::milliseconds kMostDrawingTime{6'000};

}  // namespace

bool LooksLikeSvg(std::span<const unsigned char> data) {
  QByteArray head;
  if (IsGzip(data)) {
    // Compressed XML is taken for a drawing even when the file stops before its first element, so that
    // the reason given is that it stops early; Qt's readers would otherwise take it for a drawing too.
    if (Gunzip(data, kHeadBytes, &head) == Unpacked::kDamaged) return false;
    if (head.trimmed().startsWith('<')) return true;
  } else {
    head = BytesOf(data).left(kHeadBytes);
  }
  // Qt's own SVG reader claims any text that starts like this, and it would open the files a drawing names;
  // so such text is always this decoder's, even when the drawing's first element lies beyond the head.
  const QByteArray start = head.left(16);
  if (start.contains("<?xml") || start.contains("<svg") || start.contains("<!--") || start.contains("<!DOCTYPE svg")) {
    return true;
  }
  QXmlStreamReader reader(head);
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartElement:
        return reader.name() == u"svg";
      case QXmlStreamReader::StartDocument:
      case QXmlStreamReader::Comment:
      case QXmlStreamReader::DTD:
      case QXmlStreamReader::ProcessingInstruction:
        break;
      case QXmlStreamReader::Characters:
        if (!reader.isWhitespace()) return false;
        break;
      default:
        return false;
    }
  }
  return false;
}

DecodeOutcome DecodeSvg(const DecodeRequest& request) {
  const std::span<const unsigned char> data = request.data;
  const LoadError too_large{LoadFailure::kTooLarge,
                            QStringLiteral("The drawing is too large: its SVG text is more than the %1 MiB allowed")
                                .arg(kSvgTextLimit >> 20)};
  QByteArray unpacked;
  if (IsGzip(data)) {
    switch (Gunzip(data, kSvgTextLimit + 1, &unpacked)) {
      case Unpacked::kWhole:
        break;
      case Unpacked::kCut:
        if (unpacked.size() > kSvgTextLimit) return too_large;
        return LoadError{LoadFailure::kTruncated,
                         QStringLiteral("The file is truncated: the compressed SVG data ends before the drawing does")};
      case Unpacked::kDamaged:
        return LoadError{LoadFailure::kDamaged, QStringLiteral("The compressed SVG data is damaged")};
    }
  } else if (data.size() > std::size_t(kSvgTextLimit)) {
    return too_large;
  }
  const PixelSize area(kAreaWidth, kAreaHeight);
  const QByteArray& source = IsGzip(data) ? unpacked : BytesOf(data);
  // The copy made without what reaches outside is at most the text again, with the reader's own buffers;
  // counting the drawing meanwhile keeps a record of every named element. Drawings it carries are read the
  // same way, one inside another, within their own limit of text.
  const bool may_carry = source.contains("base64,");
  const qint64 inner_text = may_carry ? kMostInnerText : 0;
  const qint64 copying = request.held_bytes + unpacked.size() + 3 * qint64{source.size()} + 4 * inner_text;
  const qint64 counting = SvgDrawCount::BytesNeeded(source.size() + inner_text, kMostDrawUnits);
  if (auto too_much = CheckDecodeMemory(area, copying + counting)) return *too_much;
  auto read = MakeSelfContained(source, QSize(area.width(), area.height()));
  if (auto* error = std::get_if<LoadError>(&read)) return std::move(*error);
  const SelfContainedSvg& text = std::get<SelfContainedSvg>(read);
  // The drawing program holds librsvg's tree, the images of the pictures it carries (the largest once more
  // while it is converted for drawing) and the canvas; this process the answer and the canvas again.
  const qint64 images = text.image_bytes + text.largest_image_bytes;
  const qint64 canvas_bytes = qint64{kAreaWidth} * kAreaHeight * 4;
  const qint64 drawing_program = kDrawingProgramBytes + (text.holds_text ? kFontBytes : 0) +
                                 kTreeBytesPerTextByte * (text.tree_text + text.text.size()) +
                                 kTreeBytesPerElement * text.elements + images + canvas_bytes;
  const qint64 drawing = copying + text.text.size() + drawing_program + 2 * canvas_bytes;
  if (drawing > DecodeMemoryLimit()) {
    if (images > DecodeMemoryLimit() / 2) {
      return LoadError{LoadFailure::kTooLarge,
                       QStringLiteral("The drawing is too large: the %1 pictures it carries would take %2 MiB decoded, "
                                      "more than the %3 MiB of memory allowed")
                           .arg(text.images)
                           .arg(images >> 20)
                           .arg(DecodeMemoryLimit() >> 20)};
    }
    return LoadError{LoadFailure::kTooLarge,
                     QStringLiteral("The drawing is too large: reading its %1 elements would need more than the %2 MiB "
                                    "of memory allowed")
                         .arg(text.elements)
                         .arg(DecodeMemoryLimit() >> 20)};
  }
  if (auto too_much = CheckDecodeMemory(area, drawing)) return *too_much;
  // librsvg is started only now, for a drawing that passed every check above.
  Raster canvas = Raster::Allocate(area);
  if (canvas.IsNull()) return OutOfMemory();
  const DrawingLimits limits{kMostDrawingTime, kMostProcessorTime, drawing_program};
  auto drawn = DrawSvg(text.text, limits, &canvas);
  if (auto* error = std::get_if<LoadError>(&drawn)) return std::move(*error);
  const PixelSize upright_size = std::get<PixelSize>(drawn);
  // A premultiplied pixel over black is its colour as it stands, made opaque.
  Pixel* pixels = canvas.Pixels();
  for (std::size_t pixel = 0; pixel < std::size_t(area.area()); ++pixel) pixels[pixel] |= 0xFF000000u;
  // A drawing is drawn straight into the area, stretched; crop and pad then fit it by its stated size.
  if (request.area.fit == Fit::kStretch) return Decoded(std::move(canvas), upright_size);
  if (upright_size.empty()) {
    return LoadError{LoadFailure::kDamaged, QStringLiteral("It states no size, so it cannot be cropped or padded")};
  }
  return Decoded(RefitArea(canvas, upright_size, request.area.fit), upright_size);
}

}  // namespace skyloom::picture
