#pragma once

#include <QtGlobal>

#include <tiffio.h>

#include "picture/load_error.h"

namespace skyloom::picture {

// The libtiff functions the TIFF decoder calls, one a row; a function added here is looked up with the
// others, with the type libtiff's header gives it, and libtiff counts as missing without it. The open
// options with a handler of their own for each file's errors came with libtiff 4.5.
#define SKYLOOM_TIFF_FUNCTIONS(X)         \
  X(TIFFOpenOptionsAlloc)                 \
  X(TIFFOpenOptionsFree)                  \
  X(TIFFOpenOptionsSetMaxSingleMemAlloc)  \
  X(TIFFOpenOptionsSetErrorHandlerExtR)   \
  X(TIFFOpenOptionsSetWarningHandlerExtR) \
  X(TIFFClientOpenExt)                    \
  X(TIFFClose)                            \
  X(TIFFGetField)                         \
  X(TIFFGetFieldDefaulted)                \
  X(TIFFSetField)                         \
  X(TIFFIsTiled)                          \
  X(TIFFScanlineSize64)                   \
  X(TIFFStripSize64)                      \
  X(TIFFTileSize64)                       \
  X(TIFFTileRowSize64)                    \
  X(TIFFVStripSize64)                     \
  X(TIFFNumberOfStrips)                   \
  X(TIFFNumberOfTiles)                    \
  X(TIFFComputeTile)                      \
  X(TIFFGetStrileOffsetWithErr)           \
  X(TIFFGetStrileByteCountWithErr)        \
  X(TIFFReadScanline)                     \
  X(TIFFReadEncodedTile)                  \
  X(TIFFRGBAImageOK)                      \
  X(TIFFRGBAImageBegin)                   \
  X(TIFFRGBAImageGet)                     \
  X(TIFFRGBAImageEnd)

struct TiffLibrary {
#define SKYLOOM_DECLARE(name) decltype(&::name) name;
  SKYLOOM_TIFF_FUNCTIONS(SKYLOOM_DECLARE)
#undef SKYLOOM_DECLARE
};

// libtiff, opened on the first call from any thread and kept; null when it is not installed or lacks a
// function above, and then `MissingTiffLibrary` says which.
[[nodiscard]] const TiffLibrary* LoadTiffLibrary();
[[nodiscard]] LoadError MissingTiffLibrary();

// The table, for code that runs only once LoadTiffLibrary has given it (a decoder past its check).
[[nodiscard]] inline const TiffLibrary& Tiff() {
  const TiffLibrary* tiff = LoadTiffLibrary();
  Q_ASSERT(tiff != nullptr);
  return *tiff;
}

}  // namespace skyloom::picture
