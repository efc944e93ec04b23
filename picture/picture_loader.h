#pragma once

#include <QSize>
#include <QString>
#include <QtGlobal>

#include <optional>

#include "picture/area_size.h"
#include "picture/load_error.h"
#include "picture/pipeline/area_rows.h"
#include "picture/pipeline/fit_to_area.h"
#include "picture/pipeline/raster.h"

class QIODevice;

namespace skyloom::picture {

class PictureBytes;

struct LoadResult {
  // When loaded: kAreaWidth x kAreaHeight opaque pixels (0xFFRRGGBB). Its memory is shared by every copy, so a
  // window shows it without copying it (ImageOf in qimage_edge.h).
  Raster picture;
  std::optional<LoadError> error;  // when not loaded; `picture` is then null
  // When loaded: the picture's own size once turned upright as the file says, before it was stretched (a
  // JPEG decoded at a smaller scale has its full size here). Empty when the file states none.
  QSize upright_size = {};
  // When loaded: the format the content was taken for, as FormatName gives it ("JPEG", "GIF").
  QString format = {};

  [[nodiscard]] bool IsLoaded() const { return !error.has_value(); }
};

// What a caller asks of a load beyond the picture itself.
struct LoadOptions {
  // The pixels of the area the caller reads, or null when it reads them all, as a window showing the area
  // does; with them only the rows that hold them are made (the others read as zero). Must outlive the load.
  const AreaSamples* samples = nullptr;
  // How a picture of other proportions than the area's is fitted to it. Crop and pad keep the proportions
  // of the picture's own size, so a file that states none is refused for them.
  Fit fit = Fit::kStretch;
};

// Loads the picture file at `path` as the picture area displays it. The format is recognised from the
// content, never from the name; every format Qt's image readers know is accepted, the first frame of an
// animation is taken, the EXIF orientation is applied, transparent pixels are put over black, and the
// result is stretched to the area (see AreaResampler). JPEGs are decoded at the smallest DCT scale that
// still covers the area, and PNGs row by row into the area picture, so neither costs a full-size decode.
// A file that is missing, a folder, empty, not a picture, damaged, truncated or too large gives an error.
[[nodiscard]] LoadResult LoadPicture(const QString& path, const LoadOptions& options = {});

// The same from the current position of `device`, which must be open for reading, to its end. A regular
// file is mapped rather than read; any other device, a pipe or standard input for one, is read into
// memory. A mapped file that another program shortens or extends before the load ends fails as truncated.
[[nodiscard]] LoadResult LoadPicture(QIODevice& device, const LoadOptions& options = {});

// The same from bytes already read or mapped (PictureBytes::Read).
[[nodiscard]] LoadResult LoadPicture(const PictureBytes& bytes, const LoadOptions& options = {});

}  // namespace skyloom::picture
