#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "picture/decode_contract.h"

namespace skyloom::picture {

// What a format's check looks at: a picture file's bytes, and the name of the Qt reader that recognises
// them ("gif", "tiff"; empty when none does, or when Qt's readers cannot be opened), asked of Qt once, and
// only when a check needs it: only then is the module of Qt's readers opened (qt_readers.h).
class FormatProbe {
 public:
  explicit FormatProbe(std::span<const unsigned char> data) : data_(data) {}

  [[nodiscard]] std::span<const unsigned char> Data() const { return data_; }
  [[nodiscard]] const QByteArray& QtFormat() const;

 private:
  std::span<const unsigned char> data_;
  mutable std::optional<QByteArray> qt_format_;
};

// One row of the format table: a format the loader reads, and how it is told and decoded. A format is
// added as one row, at the place its check allows; the desktop file's MIME types, the metainfo's list and
// the README's table of formats are checked against the rows by a test.
struct PictureFormat {
  // The format as `convert -v` names it and the README and the metainfo list it. Empty in the last row
  // only, whose name is the one Qt's reader gives.
  std::string_view name;
  // The file name suffixes, lower case without the dot and separated by spaces, that `convert DIR` takes
  // for pictures of this format. The format itself is always told from the content, never from these.
  std::string_view suffixes;
  // The MIME types, separated by spaces, that the desktop file says the program opens.
  std::string_view mime_types;
  // Whether the data is of this format, as far as the rows above have not taken it.
  bool (*sniff)(const FormatProbe& probe);
  // The picture as the picture area shows it and its own size, or why not (see decode_contract.h).
  DecodeOutcome (*decode)(const DecodeRequest& request);
};

// Every row, in the order the loader tries them (the reasons for the order are beside the rows in
// format_table.cpp). The last row takes any data: Qt's readers then read it or refuse it.
[[nodiscard]] std::span<const PictureFormat> PictureFormats();

// The first row that takes the data of `probe`.
[[nodiscard]] const PictureFormat& FormatOf(const FormatProbe& probe);

// The name of the format `format`, the row that took the data of `probe`: its own, or for the last row
// the one Qt's reader gives, in capitals ("PCX"); empty when no reader recognises the data.
[[nodiscard]] QString FormatName(const PictureFormat& format, const FormatProbe& probe);

// Whether `suffix` (lower case, without the dot) is one of the rows' suffixes, or for the last row the name
// of a format Qt's readers know here (QtReaderNames, which opens none of them).
[[nodiscard]] bool IsPictureSuffix(const QString& suffix);

// Every row's MIME types, each once, in the table's order.
[[nodiscard]] QStringList PictureMimeTypes();

}  // namespace skyloom::picture
