#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <optional>

#include "mesh/raster_surface.h"

class QIODevice;

namespace skyloom::picture {

class PictureBytes;

// Every picture is shown stretched to the picture area, whatever its own size and proportions.
inline constexpr int kAreaWidth = mesh::kPictureWidth;
inline constexpr int kAreaHeight = mesh::kPictureHeight;

// A picture whose decoding, done the way this loader does it, would need more memory than this is refused
// before anything is decoded. Anything below it loads, however many pixels it has.
inline constexpr qint64 kDecodeMemoryLimit = qint64{1} << 30;

enum class LoadFailure {
  kCannotRead,      // the file cannot be opened or read; the reason is the system's
  kFolder,          // the path names a folder
  kEmpty,           // the file holds no bytes
  kNotPicture,      // no reader recognises the content
  kDamaged,         // the content is recognised but cannot be decoded as it stands
  kTruncated,       // the picture data stops before the picture is complete
  kTooLarge,        // decoding would need more than kDecodeMemoryLimit
  kMissingLibrary,  // the format is known, but the library that decodes it is not installed
};

struct LoadError {
  LoadFailure failure;
  // One short sentence without the path, starting with a capital and without a final full stop, so that a
  // caller can show "Cannot load <path>: <reason>".
  QString reason;
};

struct LoadResult {
  QImage picture;                  // when loaded: kAreaWidth x kAreaHeight, QImage::Format_RGB32 (0xFFRRGGBB)
  std::optional<LoadError> error;  // when not loaded; `picture` is then null
  // When loaded: the picture's own size once turned upright as the file says, before it was stretched (a
  // JPEG decoded at a smaller scale has its full size here). Empty when the file states none.
  QSize upright_size = {};
  // When loaded: the format the content was taken for, as FormatName gives it ("JPEG", "GIF").
  QString format = {};

  [[nodiscard]] bool IsLoaded() const { return !error.has_value(); }
};

// Loads the picture file at `path` as the picture area displays it. The format is recognised from the
// content, never from the name; every format Qt's image readers know is accepted, the first frame of an
// animation is taken, the EXIF orientation is applied, transparent pixels are put over black, and the
// result is stretched to the area (see PictureFromImage). JPEGs are decoded at the smallest DCT scale that
// still covers the area, and PNGs row by row into the area picture, so neither costs a full-size decode.
// A file that is missing, a folder, empty, not a picture, damaged, truncated or too large gives an error.
[[nodiscard]] LoadResult LoadPicture(const QString& path);

// The same from the current position of `device`, which must be open for reading, to its end. A regular
// file is mapped rather than read; any other device, a pipe or standard input for one, is read into
// memory. A mapped file that another program shortens or extends before the load ends fails as truncated.
[[nodiscard]] LoadResult LoadPicture(QIODevice& device);

// The same from bytes already read or mapped (PictureBytes::Read).
[[nodiscard]] LoadResult LoadPicture(const PictureBytes& bytes);

// `image` (not null, any size and format) as the picture area displays it: composited over black and
// stretched to kAreaWidth x kAreaHeight without keeping proportions, by area averaging along a direction
// that shrinks and by interpolation along one that grows. An opaque image of exactly that size comes back
// pixel for pixel. The result is QImage::Format_RGB32, or null when there is no memory for the work.
[[nodiscard]] QImage PictureFromImage(QImage image);

}  // namespace skyloom::picture
