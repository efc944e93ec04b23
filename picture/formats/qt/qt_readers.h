#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <span>

#include "picture/load_error.h"
#include "picture/pipeline/fit_to_area.h"
#include "picture/pipeline/orientation.h"
#include "picture/pipeline/raster.h"

namespace skyloom::picture {

// Qt's image readers live in Qt Gui, which maps some fifty libraries at start; so they are called through a
// module of the installation's own, skyloom-qt-readers.so, that the loader opens the first time data needs
// them (data that no reader of the program's own takes). A job of PNG, JPEG or any other format the program
// reads itself never maps Qt Gui. The module is found as the SVG drawing program is (InstallationFile): in
// the library folder beside the running program's installation, or the one built in the build tree.
//
// The module is built with the program, by the same compiler from the same sources, so the two hand each
// other the program's own C++ types (Qt's containers, Raster, whose memory the module allocates and the
// program frees through the shared pointer's deleter; the module is never unloaded). It holds nothing of the
// program's state: the memory budget, the checks and the quiet diagnostics are the caller's, around each
// call, and the module's calls may be made from any thread.

// What a Qt reader states of a picture before decoding it.
struct QtImageHeader {
  PixelSize size;                                         // empty when the reader states none
  int bits_per_pixel = 0;                                 // of the image it decodes into; 0 when it states none
  Transformation transformation = Transformation::kNone;  // the orientation the file records
};

// A picture a Qt reader decoded, fitted to the area.
struct QtAreaPicture {
  Raster area;          // null when the reader failed (then `error` says why) or there was no memory
  PixelSize read_size;  // the size of the image the reader decoded
  QString error;        // the reader's own reason, never empty, when it could not decode the data
};

// The module's functions.
struct QtReaders {
  // The first of `readers`, asked by name in their order, that recognises `data` ("gif", "tiff"); empty when
  // none does. Only the readers asked are loaded.
  QByteArray (*first_reader)(std::span<const unsigned char> data, const QList<QByteArray>& readers);
  // What the reader `format` states of `data`, without decoding any pixels. Here and below the reader named
  // is the only one asked.
  QtImageHeader (*read_header)(std::span<const unsigned char> data, const QByteArray& format);
  // The images of an animation in `data` as the reader `format` counts them (which may read it all), 0 when
  // it does not tell.
  int (*image_count)(std::span<const unsigned char> data, const QByteArray& format);
  // The first image of `data`, decoded by the reader `format` as stored, and fitted to the area as `area`
  // asks, turned upright by `transformation` (see FitToArea). Qt refuses an image of more than
  // `allocation_limit_mib` MiB; the limit is Qt's own for the process, set at the first call.
  QtAreaPicture (*read_to_area)(std::span<const unsigned char> data, const QByteArray& format,
                                Transformation transformation, const AreaRequest& area, int allocation_limit_mib);
};

// The module's one symbol: `skyloom_qt_readers(version, table_size)` gives its table, or null when the
// program asking is not of the module's version or does not agree on the table's size.
inline constexpr char kQtReadersSymbol[] = "skyloom_qt_readers";
using QtReadersEntry = const QtReaders*(const char* version, std::size_t table_size) noexcept;

// The module, opened on the first call from any thread and kept; null when it is missing or cannot be used,
// and then MissingQtReaders says why.
[[nodiscard]] const QtReaders* LoadQtReaders();
[[nodiscard]] LoadError MissingQtReaders();

}  // namespace skyloom::picture
