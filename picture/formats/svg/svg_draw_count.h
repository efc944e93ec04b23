#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace skyloom::picture {

// How much drawing an SVG asks for, counted from its elements as they are read, before librsvg builds or
// draws anything. A <use> draws the element it names again, and that element may itself hold uses, so a
// few kilobytes can ask for billions of shapes: each copy is counted as often as it would be drawn.
//
// The count is in units of drawing: one for each element drawn and one more for every kBytesPerUnit bytes
// of its own text (attribute values and character data: path points, text glyphs), since a long path or
// text takes as much longer to draw, and the units its shape takes to fill and stroke, its text to lay out
// (see svg_shape_cost.h) or a drawing it carries inline takes to draw. Elements under <defs> count once
// where they stand, as though drawn.
// A cycle of uses, which librsvg refuses to draw, counts nothing along the edge that closes it.
class SvgDrawCount {
 public:
  static constexpr qint64 kBytesPerUnit = 64;

  // Counting stops once the units pass `most`, and Total() is then more than `most`.
  explicit SvgDrawCount(qint64 most) : most_(most) {}

  // An element begins, inside the one begun last that has not ended. `id` is its id attribute, and
  // `use_of` the id a <use> names ("#name"), both empty when it has none; `own_bytes` are its attribute
  // values, and `drawing_units` what its shape or an inline drawing adds.
  //
  // `scale` is how much larger than the drawing's units the transforms around the element draw it, and
  // `own_scale` how much larger its own transform draws it again. A <use> that draws its copy larger than
  // the element it names was counted adds that many times its units.
  void StartElement(QStringView id, QStringView use_of, qint64 own_bytes, qint64 drawing_units = 0,
                    double scale = 1, double own_scale = 1);
  // Character data inside the element begun last.
  void AddText(qint64 bytes);
  // Drawing its character data takes, inside the element begun last: text laid out.
  void AddDrawing(qint64 units);
  // The element begun last draws the element named `of` `copies` times besides, as a property naming it
  // does: a marker at every vertex, a mask, a clip path, a pattern, a filter, a filter's image of it.
  void AddCopies(QStringView of, qint64 copies);
  void EndElement();

  // Whether the units counted so far, without the copies, are past the most already; StartElement and
  // AddText do nothing more then.
  [[nodiscard]] bool IsPastMost() const { return flat_units_ > most_; }

  // The units of the whole drawing, every copy counted; more than `most` when it asks for more. Call
  // once, after the last element has ended.
  [[nodiscard]] qint64 Total();

  // The memory counting to `most` takes at most for `text_bytes` of text: a record for every element
  // with an id or that is a <use>, each at least a few bytes of the text, and the names.
  [[nodiscard]] static qint64 BytesNeeded(qint64 text_bytes, qint64 most);

 private:
  // An element with an id or a <use>, or the document: the units of its own and of the plain elements
  // inside it, the nearest such element around it, and the name it draws again.
  struct Named {
    int parent = -1;
    qint64 units = 0;
    QString use_of;
    int same_id = -1;  // the next element with the same id
    double scale = 1;  // of the transforms around it; for a <use>, with its own
    double copies = 1;  // how often it draws the element it names
  };

  [[nodiscard]] qint64 Units(qint64 own_bytes, qint64 drawing_units) const {
    return Capped(1 + own_bytes / kBytesPerUnit + std::min(drawing_units, most_));
  }
  [[nodiscard]] qint64 Capped(qint64 units) const { return std::min(units, most_ + 1); }
  void Add(qint64 units);

  qint64 most_;
  qint64 flat_units_ = 0;
  std::vector<Named> named_{Named{}};  // the document first
  std::vector<int> open_;              // for every element open, the named element its units go to
  QHash<QString, int> first_with_id_;
};

}  // namespace skyloom::picture
