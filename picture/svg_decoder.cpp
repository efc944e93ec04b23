#include "picture/svg_decoder.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <climits>

#include "picture/decode_limit.h"
#include "picture/source_size.h"
#include "picture/svg_draw_count.h"
#include "picture/svg_renderer.h"

namespace skyloom::picture {
namespace {

// Enough for any XML declaration, comments and document type a drawing starts with.
constexpr qsizetype kHeadBytes = 4096;

// Drawings larger than this, as text, are refused before they are read: Qt Svg keeps a tree of every
// element, which takes several times the text.
constexpr qsizetype kTextLimit = qsizetype{64} << 20;

QByteArray BytesOf(std::span<const unsigned char> data) {
  return QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
}

bool IsGzip(std::span<const unsigned char> data) { return data.size() >= 2 && data[0] == 0x1F && data[1] == 0x8B; }

enum class Unpacked { kWhole, kCut, kDamaged };

// The text of a compressed drawing (.svgz), at most `limit` bytes of it.
Unpacked Gunzip(std::span<const unsigned char> data, qsizetype limit, QByteArray* text) {
  z_stream stream{};
  // 16 above the window size asks zlib for a gzip wrapper.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return Unpacked::kDamaged;
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(std::min<std::size_t>(data.size(), UINT_MAX));
  int status = Z_OK;
  while (status == Z_OK && text->size() < limit) {
    const qsizetype done = text->size();
    text->resize(std::min(limit, std::max<qsizetype>(4096, done * 2)));
    stream.next_out = reinterpret_cast<Bytef*>(text->data() + done);
    stream.avail_out = static_cast<uInt>(text->size() - done);
    status = inflate(&stream, Z_NO_FLUSH);
    text->resize(text->size() - qsizetype(stream.avail_out));
  }
  inflateEnd(&stream);
  if (status == Z_STREAM_END) return Unpacked::kWhole;
  return status == Z_OK || status == Z_BUF_ERROR ? Unpacked::kCut : Unpacked::kDamaged;
}

bool IsInline(QStringView reference) { return reference.startsWith(u"data:") || reference.startsWith(u'#'); }

// Elements that can name another file or an address: Qt Svg opens the files an <image> names, and the rest
// are left out too, so that no element of the drawing can make it read anything but itself.
bool ReachesOutside(const QXmlStreamReader& reader) {
  const QStringView name = reader.name();
  if (name != u"image" && name != u"use" && name != u"feImage" && name != u"script") return false;
  if (name == u"script") return true;
  const QXmlStreamAttributes attributes = reader.attributes();
  for (const QXmlStreamAttribute& attribute : attributes) {
    if (attribute.name() == u"href" && !IsInline(attribute.value().trimmed())) return true;
  }
  return false;
}

// What Qt Svg keeps of a drawing, measured on drawings of many small elements and of a few long paths:
// 250 000 rectangles in 14.6 MB of text took 184 MB, 500 000 empty groups in 2.8 MB took 224 MB, and 2000
// paths of 1000 points in 17.3 MB took 136 MB. These cover each with room to spare.
constexpr qint64 kTreeBytesPerElement = 800;
constexpr qint64 kTreeBytesPerTextByte = 10;

// The most drawing a drawing may ask for, in SvgDrawCount's units: far more than drawings of a few hundred
// thousand plain elements ask for, and refused outright, before anything is drawn, so that copies of
// copies cannot ask for billions. A unit's time varies too much to bound a drawing's time by it: drawn
// into the area, a half-transparent rectangle over all of it took 16 us, a path segment across it 1 to 3 ms.
constexpr qint64 kMostDrawUnits = 1'000'000;

// The longest a drawing may take to draw: Qt Svg is stopped then.
constexpr std::chrono::milliseconds kMostDrawingTime{20'000};

// The drawing as Qt Svg is given it, the elements it holds, and whether any of them is text.
struct SvgText {
  QByteArray text;
  qint64 elements = 0;
  bool holds_text = false;
};

// Elements Qt Svg lays out with fonts.
bool IsText(QStringView name) {
  return name == u"text" || name == u"tspan" || name == u"textArea" || name == u"textPath" || name == u"tref" ||
         name == u"font" || name == u"font-face" || name == u"glyph" || name == u"missing-glyph";
}

// The id a <use> draws again, when it names one in the drawing itself.
QStringView UseOf(const QXmlStreamReader& reader, const QXmlStreamAttributes& attributes) {
  if (reader.name() != u"use") return {};
  for (const QXmlStreamAttribute& attribute : attributes) {
    if (attribute.name() != u"href") continue;
    const QStringView reference = attribute.value().trimmed();
    if (reference.startsWith(u'#')) return reference.mid(1);
  }
  return {};
}

LoadError TooMuchDrawing() {
  return {LoadFailure::kTooLarge,
          QStringLiteral("The drawing is too complex to draw: counting every copy its <use> elements make, it "
                         "holds more than %1 elements (a long path or text counting as several)")
              .arg(kMostDrawUnits)};
}

// The drawing again, without what reaches outside it and without its document type, whose entities the
// reader has already put in place.
std::variant<SvgText, LoadError> SelfContained(const QByteArray& text) {
  QXmlStreamReader reader(text);
  SvgText out;
  QXmlStreamWriter writer(&out.text);
  SvgDrawCount drawing(kMostDrawUnits);
  int skipped_depth = 0;
  while (!reader.atEnd()) {
    const QXmlStreamReader::TokenType token = reader.readNext();
    if (skipped_depth > 0) {
      if (token == QXmlStreamReader::StartElement) ++skipped_depth;
      if (token == QXmlStreamReader::EndElement) --skipped_depth;
      continue;
    }
    if (token == QXmlStreamReader::StartElement && ReachesOutside(reader)) {
      skipped_depth = 1;
      continue;
    }
    if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference ||
        token == QXmlStreamReader::Invalid) {
      continue;
    }
    if (token == QXmlStreamReader::StartElement) {
      ++out.elements;
      out.holds_text = out.holds_text || IsText(reader.name());
      const QXmlStreamAttributes attributes = reader.attributes();
      qint64 own_bytes = 0;
      for (const QXmlStreamAttribute& attribute : attributes) own_bytes += attribute.value().size();
      drawing.StartElement(attributes.value(QLatin1StringView("id")), UseOf(reader, attributes), own_bytes);
    } else if (token == QXmlStreamReader::EndElement) {
      drawing.EndElement();
    } else if (token == QXmlStreamReader::Characters) {
      drawing.AddText(reader.text().size());
    }
    if (drawing.IsPastMost()) return TooMuchDrawing();
    writer.writeCurrentToken(reader);
  }
  if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
    return LoadError{LoadFailure::kTruncated,
                     QStringLiteral("The file is truncated: the SVG text ends before the drawing does")};
  }
  if (reader.hasError()) {
    return LoadError{LoadFailure::kDamaged, QStringLiteral("The SVG text is damaged (line %1: %2)")
                                                .arg(reader.lineNumber())
                                                .arg(reader.errorString())};
  }
  if (drawing.Total() > kMostDrawUnits) return TooMuchDrawing();
  return out;
}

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

std::variant<QImage, LoadError> DecodeSvg(std::span<const unsigned char> data, qint64 held_bytes) {
  const LoadError too_large{LoadFailure::kTooLarge,
                            QStringLiteral("The drawing is too large: its SVG text is more than the %1 MiB allowed")
                                .arg(kTextLimit >> 20)};
  QByteArray unpacked;
  if (IsGzip(data)) {
    switch (Gunzip(data, kTextLimit + 1, &unpacked)) {
      case Unpacked::kWhole:
        break;
      case Unpacked::kCut:
        if (unpacked.size() > kTextLimit) return too_large;
        return LoadError{LoadFailure::kTruncated,
                         QStringLiteral("The file is truncated: the compressed SVG data ends before the drawing does")};
      case Unpacked::kDamaged:
        return LoadError{LoadFailure::kDamaged, QStringLiteral("The compressed SVG data is damaged")};
    }
  } else if (data.size() > std::size_t(kTextLimit)) {
    return too_large;
  }
  const QSize area(kAreaWidth, kAreaHeight);
  const QByteArray& source = IsGzip(data) ? unpacked : BytesOf(data);
  // The copy made without what reaches outside is at most the text again, with the reader's own buffers;
  // counting the drawing meanwhile keeps a record of every named element.
  const qint64 copying = held_bytes + unpacked.size() + 3 * qint64{source.size()};
  const qint64 counting = SvgDrawCount::BytesNeeded(source.size(), kMostDrawUnits);
  if (auto too_much = CheckDecodeMemory(area, copying + counting)) return *too_much;
  auto read = SelfContained(source);
  if (auto* error = std::get_if<LoadError>(&read)) return std::move(*error);
  const SvgText& text = std::get<SvgText>(read);
  const qint64 drawing = copying + kTreeBytesPerTextByte * text.text.size() + kTreeBytesPerElement * text.elements +
                         qint64{kAreaWidth} * kAreaHeight * 4;
  if (drawing > DecodeMemoryLimit()) {
    return LoadError{LoadFailure::kTooLarge,
                     QStringLiteral("The drawing is too large: reading its %1 elements would need more than the %2 MiB "
                                    "of memory allowed")
                         .arg(text.elements)
                         .arg(DecodeMemoryLimit() >> 20)};
  }
  if (auto too_much = CheckDecodeMemory(area, drawing)) return *too_much;
  // Qt Svg is started only now, for a drawing that passed every check above.
  QImage canvas(kAreaWidth, kAreaHeight, QImage::Format_ARGB32_Premultiplied);
  if (canvas.isNull()) return OutOfMemory();
  canvas.fill(Qt::transparent);
  auto drawn = DrawSvg(text.text, text.holds_text, kMostDrawingTime, &canvas);
  if (auto* error = std::get_if<LoadError>(&drawn)) return std::move(*error);
  const QSize stated_size = std::get<QSize>(drawn);
  ReportSourceSize(stated_size, QImageIOHandler::TransformationNone);
  // A premultiplied pixel over black is its colour as it stands, made opaque.
  for (int y = 0; y < canvas.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(canvas.scanLine(y));
    for (int x = 0; x < canvas.width(); ++x) row[x] |= 0xFF000000u;
  }
  canvas.reinterpretAsFormat(QImage::Format_RGB32);
  return canvas;
}

}  // namespace skyloom::picture
