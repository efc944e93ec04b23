#include "picture/formats/svg/svg_self_contained.h"

#include <QRectF>
#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "picture/formats/svg/svg_draw_count.h"
#include "picture/formats/svg/svg_inline_picture.h"
#include "picture/formats/svg/svg_numbers.h"
#include "picture/formats/svg/svg_outside_references.h"
#include "picture/formats/svg/svg_shape_cost.h"
#include "picture/formats/svg/svg_text.h"

namespace skyloom::picture {
namespace {

bool IsInline(QStringView reference) { return reference.startsWith(u"data:") || reference.startsWith(u'#'); }

// Elements that can name another file or an address as what they draw: librsvg, given no file the drawing
// lies in, reads none, and these are left out too, so that no element of the drawing can make it read
// anything but itself. A drawing or picture they carry inline is counted and made self-contained.
bool CanReachOutside(QStringView name) {
  return name == u"image" || name == u"use" || name == u"feImage" || name == u"script";
}

bool ReachesOutside(const QXmlStreamReader& reader) {
  // librsvg puts in the text or the elements an XInclude names, a data: address's too; no drawing needs one.
  if (reader.namespaceUri() == u"http://www.w3.org/2001/XInclude") return true;
  const QStringView name = reader.name();
  if (!CanReachOutside(name)) return false;
  if (name == u"script") return true;
  const QXmlStreamAttributes attributes = reader.attributes();
  for (const QXmlStreamAttribute& attribute : attributes) {
    if (attribute.name() == u"href" && !IsInline(attribute.value().trimmed())) return true;
  }
  return false;
}

// Elements laid out with fonts.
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

// Leaves out of an element's attributes what names anything outside the drawing: the href of an element that
// takes another as its template or path (a gradient, a pattern, a filter, a text path) or links to it, unless
// it names one of the drawing's own, and every url(...) of its properties that does not. Whether any was.
bool LeaveOutOutsideReferences(QStringView name, QXmlStreamAttributes* attributes) {
  bool changed = false;
  QXmlStreamAttributes kept;
  for (const QXmlStreamAttribute& attribute : *attributes) {
    const QStringView value = attribute.value();
    if (attribute.name() == u"href" && !CanReachOutside(name) && !value.trimmed().startsWith(u'#')) {
      changed = true;
      continue;
    }
    if (value.contains(u"url(", Qt::CaseInsensitive)) {
      const QString inside = WithoutOutsideUrls(value);
      if (inside != value) {
        kept.append(QXmlStreamAttribute(attribute.namespaceUri().toString(), attribute.name().toString(), inside));
        changed = true;
        continue;
      }
    }
    kept.append(attribute);
  }
  if (changed) *attributes = kept;
  return changed;
}

// What an element draws again by naming it in its properties: a paint server, mask, clip path or filter
// once, a marker at its vertices; and the element a filter's image names.
void AddReferences(QStringView name, const QXmlStreamAttributes& attributes, qint64 vertices,
                   SvgDrawCount* drawing) {
  const auto named = [&](const char* property) {
    return NamedElement(PropertyOf(attributes, QLatin1StringView(property)));
  };
  for (const char* property : {"fill", "stroke", "mask", "clip-path", "filter", "marker-start", "marker-end"}) {
    drawing->AddCopies(named(property), 1);
  }
  drawing->AddCopies(named("marker-mid"), std::max<qint64>(vertices - 2, 0));
  drawing->AddCopies(named("marker"), vertices);
  if (name != u"feImage") return;
  for (const QXmlStreamAttribute& attribute : attributes) {
    const QStringView reference = attribute.value().trimmed();
    if (attribute.name() == u"href" && reference.startsWith(u'#')) drawing->AddCopies(reference.mid(1), 1);
  }
}

// The characters of a text element not yet counted as a run: a run ends where an element starts inside it,
// and where it ends; none for other elements.
constexpr qint64 kNoRun = -1;

void EndRun(qint64* run, SvgDrawCount* drawing) {
  if (*run <= 0) return;
  drawing->AddDrawing(TextUnits(*run));
  *run = 0;
}

// The widest stroke a style sheet of the drawing sets, which may apply to any shape; 1 where it sets a
// stroke without a width, 0 where it has none. Read from the text as it stands, wherever the sheet lies.
double SheetStrokeWidth(const QByteArray& text) {
  if (!text.contains("<style")) return 0;
  double widest = 0;
  for (qsizetype at = text.indexOf("stroke"); at >= 0; at = text.indexOf("stroke", at + 6)) {
    qsizetype after = at + 6;
    const bool width = text.mid(after, 6) == "-width";
    if (width) after += 6;
    while (after < text.size() && text[after] == ' ') ++after;
    if (after >= text.size() || text[after] != ':') continue;
    widest = std::max(widest, 1.0);
    if (!width) continue;
    qsizetype end = after + 1;
    while (end < text.size() && text[end] != ';' && text[end] != '}' && text[end] != '"' && text[end] != '\'') ++end;
    const QString value = QString::fromLatin1(text.mid(after + 1, end - after - 1));
    widest = std::max(widest, std::abs(SvgLength(value, 100).value_or(1)));
  }
  return widest;
}

std::optional<QRectF> ViewBox(const QXmlStreamAttributes& attributes) {
  SvgNumbers numbers(attributes.value(QLatin1StringView("viewBox")));
  double box[4];
  for (double& value : box) {
    auto next = numbers.Next();
    if (!next) return std::nullopt;
    value = *next;
  }
  if (!(box[2] > 0) || !(box[3] > 0)) return std::nullopt;
  return QRectF(box[0], box[1], box[2], box[3]);
}

// The size in pixels an inner drawing is drawn at: its width and height, or its view box's where it states
// none, or 100.
QSize DrawnSize(const QXmlStreamAttributes& attributes) {
  const std::optional<QRectF> box = ViewBox(attributes);
  const auto side = [&](QLatin1StringView name, double of_box) {
    const double whole = box ? of_box : 100;
    const double value = SvgLength(attributes.value(name), whole).value_or(whole);
    return int(std::clamp(std::ceil(value), 1.0, double(1 << 20)));
  };
  return QSize(side(QLatin1StringView("width"), box ? box->width() : 0),
               side(QLatin1StringView("height"), box ? box->height() : 0));
}

// Pixels to the drawing's unit at most, drawn into `canvas`: its view box, or the size it states, stretched
// to the canvas.
double PixelsPerUnit(const QXmlStreamAttributes& root, QSize canvas) {
  QSizeF units(100, 100);
  if (const std::optional<QRectF> box = ViewBox(root)) {
    units = box->size();
  } else {
    units = QSizeF(SvgLength(root.value(QLatin1StringView("width")), 100).value_or(100),
                   SvgLength(root.value(QLatin1StringView("height")), 100).value_or(100));
  }
  if (!(units.width() > 0) || !(units.height() > 0)) return 1;
  return std::max(canvas.width() / units.width(), canvas.height() / units.height());
}

// Bytes added up to at most 2^60, far past any limit and far from overflow.
qint64 Sum(qint64 a, qint64 b) { return std::min(a + b, qint64{1} << 60); }

LoadError NestedTooDeep() {
  return {LoadFailure::kTooLarge,
          QStringLiteral("The drawing is too deeply nested: it carries SVG drawings inside drawings more than %1 deep")
              .arg(kMostNesting)};
}

LoadError InnerTextTooLarge() {
  return {LoadFailure::kTooLarge,
          QStringLiteral("The drawing is too large: the SVG drawings it carries hold more than %1 MiB of text")
              .arg(kMostInnerText >> 20)};
}

class SelfContainedWriter {
 public:
  explicit SelfContainedWriter(qint64* inner_text_left) : inner_text_left_(inner_text_left) {}

  std::variant<SelfContainedSvg, LoadError> Make(const QByteArray& text, QSize canvas, int depth);

 private:
  enum class Carried { kKept, kLeftOut, kRefused };
  // An element's data: reference: counted, and made self-contained when it is a drawing. The reference to
  // write instead, if any, in `replaced`.
  Carried Carry(QStringView reference, int depth, QString* replaced, qint64* units);

  qint64* inner_text_left_;
  SelfContainedSvg out_;
  std::optional<LoadError> refusal_;
};

SelfContainedWriter::Carried SelfContainedWriter::Carry(QStringView reference, int depth, QString* replaced,
                                                        qint64* units) {
  InlinePicture picture = ReadInlinePicture(reference);
  if (picture.kind == InlinePicture::Kind::kNothing) return Carried::kLeftOut;
  if (picture.kind == InlinePicture::Kind::kImage) {
    ++out_.images;
    out_.image_bytes = Sum(out_.image_bytes, picture.decoded_bytes);
    out_.largest_image_bytes = std::max(out_.largest_image_bytes, picture.decoded_bytes);
    // The bytes counted, as the type they were counted as: gdk-pixbuf decodes by the type an address names.
    *replaced = QStringLiteral("data:%1;base64,").arg(QLatin1StringView(picture.type)) +
                QString::fromLatin1(picture.bytes.toBase64());
    return Carried::kKept;
  }
  if (depth + 1 > kMostNesting) {
    refusal_ = NestedTooDeep();
    return Carried::kRefused;
  }
  QByteArray inner = std::move(picture.bytes);
  const std::span<const unsigned char> packed(reinterpret_cast<const unsigned char*>(inner.constData()),
                                              std::size_t(inner.size()));
  if (IsGzip(packed)) {
    QByteArray unpacked;
    const Unpacked result = Gunzip(packed, qsizetype(std::max<qint64>(*inner_text_left_, 0)) + 1, &unpacked);
    if (unpacked.size() > *inner_text_left_) {
      refusal_ = InnerTextTooLarge();
      return Carried::kRefused;
    }
    if (result != Unpacked::kWhole) return Carried::kLeftOut;
    inner = std::move(unpacked);
  }
  *inner_text_left_ -= inner.size();
  if (*inner_text_left_ < 0) {
    refusal_ = InnerTextTooLarge();
    return Carried::kRefused;
  }
  SelfContainedWriter writer(inner_text_left_);
  auto made = writer.Make(inner, QSize(), depth + 1);
  if (auto* error = std::get_if<LoadError>(&made)) {
    // One librsvg cannot read draws nothing; one past the limits is the whole drawing's.
    if (error->failure != LoadFailure::kTooLarge) return Carried::kLeftOut;
    refusal_ = std::move(*error);
    return Carried::kRefused;
  }
  const SelfContainedSvg& drawing = std::get<SelfContainedSvg>(made);
  const qint64 drawn_bytes = qint64{drawing.drawn_size.width()} * drawing.drawn_size.height() * 4;
  out_.elements += drawing.elements;
  out_.tree_text += drawing.tree_text;
  out_.holds_text = out_.holds_text || drawing.holds_text;
  out_.images += drawing.images + 1;
  out_.image_bytes = Sum(out_.image_bytes, Sum(drawing.image_bytes, drawn_bytes));
  out_.largest_image_bytes = std::max({out_.largest_image_bytes, drawing.largest_image_bytes, drawn_bytes});
  *units = drawing.units;
  *replaced = QStringLiteral("data:image/svg+xml;base64,") + QString::fromLatin1(drawing.text.toBase64());
  return Carried::kKept;
}

std::variant<SelfContainedSvg, LoadError> SelfContainedWriter::Make(const QByteArray& text, QSize canvas, int depth) {
  QXmlStreamReader reader(text);
  QXmlStreamWriter writer(&out_.text);
  SvgDrawCount drawing(kMostDrawUnits);
  const double sheet_stroke_width = SheetStrokeWidth(text);
  std::vector<SvgPaint> paints;
  std::vector<qint64> runs;  // of every element open
  int style_sheets_open = 0;
  double pixels_per_unit = 1;
  int skipped_depth = 0;
  out_.tree_text = text.size();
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
    // A processing instruction can name a style sheet in another file, or carry one, which librsvg reads; no
    // drawing needs one.
    if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference ||
        token == QXmlStreamReader::ProcessingInstruction || token == QXmlStreamReader::Invalid) {
      continue;
    }
    if (token == QXmlStreamReader::StartElement) {
      QXmlStreamAttributes attributes = reader.attributes();
      const bool root = paints.empty();
      if (root) {
        // The file's own drawing is drawn into the area; an inner one at the size it states.
        if (depth > 0) canvas = DrawnSize(attributes);
        out_.drawn_size = canvas;
        pixels_per_unit = PixelsPerUnit(attributes, canvas);
      }
      // What the element carries inline, counted and made self-contained.
      qint64 carried_units = 0;
      bool rewritten = false;
      if (CanReachOutside(reader.name())) {
        for (QXmlStreamAttribute& attribute : attributes) {
          if (attribute.name() != u"href" || !attribute.value().trimmed().startsWith(u"data:")) continue;
          QString replaced;
          qint64 units = 0;
          const Carried carried = Carry(attribute.value().trimmed(), depth, &replaced, &units);
          if (carried == Carried::kRefused) return std::move(*refusal_);
          if (carried == Carried::kLeftOut) {
            skipped_depth = 1;
            break;
          }
          carried_units += units;
          if (!replaced.isNull()) {
            attribute = QXmlStreamAttribute(attribute.namespaceUri().toString(), attribute.name().toString(), replaced);
            rewritten = true;
          }
        }
        if (skipped_depth > 0) continue;
      }
      if (LeaveOutOutsideReferences(reader.name(), &attributes)) rewritten = true;
      if (root && depth > 0) {
        // Its size in plain pixels, which librsvg then makes its image.
        QXmlStreamAttributes sized;
        for (const QXmlStreamAttribute& attribute : attributes) {
          if (attribute.namespaceUri().isEmpty() && (attribute.name() == u"width" || attribute.name() == u"height")) {
            continue;
          }
          sized.append(attribute);
        }
        sized.append(QStringLiteral("width"), QString::number(canvas.width()));
        sized.append(QStringLiteral("height"), QString::number(canvas.height()));
        attributes = sized;
        rewritten = true;
      }
      const SvgPaint paint = PaintOf(attributes, root ? SvgPaint{} : paints.back(), sheet_stroke_width);
      paints.push_back(paint);
      ++out_.elements;
      out_.holds_text = out_.holds_text || IsText(reader.name());
      qint64 own_bytes = 0;
      for (const QXmlStreamAttribute& attribute : attributes) own_bytes += attribute.value().size();
      qint64 vertices = 0;
      const qint64 shape_units =
          ShapeUnits(reader.name(), attributes, paint, pixels_per_unit, canvas, &vertices) + EffectUnits(attributes);
      const double around = root ? 1.0 : paints[paints.size() - 2].stretch;
      if (!runs.empty()) EndRun(&runs.back(), &drawing);
      drawing.StartElement(attributes.value(QLatin1StringView("id")), UseOf(reader, attributes), own_bytes,
                           shape_units + carried_units, around, paint.stretch / around);
      AddReferences(reader.name(), attributes, vertices, &drawing);
      runs.push_back(IsText(reader.name()) ? 0 : kNoRun);
      if (reader.name() == u"style") ++style_sheets_open;
      if (drawing.IsPastMost()) return TooMuchDrawing();
      if (rewritten) {
        writer.writeStartElement(reader.namespaceUri().toString(), reader.name().toString());
        for (const QXmlStreamNamespaceDeclaration& declaration : reader.namespaceDeclarations()) {
          writer.writeNamespace(declaration.namespaceUri().toString(), declaration.prefix().toString());
        }
        writer.writeAttributes(attributes);
      } else {
        writer.writeCurrentToken(reader);
      }
      continue;
    }
    if (token == QXmlStreamReader::EndElement) {
      if (!runs.empty()) {
        EndRun(&runs.back(), &drawing);
        runs.pop_back();
      }
      if (reader.name() == u"style" && style_sheets_open > 0) --style_sheets_open;
      drawing.EndElement();
      if (!paints.empty()) paints.pop_back();
    } else if (token == QXmlStreamReader::Characters) {
      drawing.AddText(reader.text().size());
      if (!runs.empty() && runs.back() != kNoRun) runs.back() += reader.text().size();
      if (drawing.IsPastMost()) return TooMuchDrawing();
      if (style_sheets_open > 0 && !reader.isWhitespace()) {
        const QString sheet = WithoutImports(WithoutOutsideUrls(reader.text()));
        if (reader.isCDATA()) {
          writer.writeCDATA(sheet);
        } else {
          writer.writeCharacters(sheet);
        }
        continue;
      }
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
  out_.units = drawing.Total();
  if (out_.units > kMostDrawUnits) return TooMuchDrawing();
  return std::move(out_);
}

}  // namespace

LoadError TooMuchDrawing() {
  return {LoadFailure::kTooLarge,
          QStringLiteral("The drawing is too complex to draw: counting every copy its <use> elements, markers, "
                         "patterns and masks make, it holds more than %1 elements (a long path or text, or a shape "
                         "that crosses the same rows many times, counting as several)")
              .arg(kMostDrawUnits)};
}

std::variant<SelfContainedSvg, LoadError> MakeSelfContained(const QByteArray& text, QSize canvas, int depth) {
  qint64 inner_text_left = kMostInnerText;
  SelfContainedWriter writer(&inner_text_left);
  return writer.Make(text, canvas, depth);
}

}  // namespace skyloom::picture
