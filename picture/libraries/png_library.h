#pragma once

#include <QtGlobal>

#include <png.h>

#include <csetjmp>

#include "picture/load_error.h"

namespace skyloom::picture {

// The libpng functions the PNG decoder calls, one a row; a function added here is looked up with the
// others, with the type libpng's header gives it, and libpng counts as missing without it. The png_jmpbuf
// of the header is png_set_longjmp_fn (see JumpBufferOf).
#define SKYLOOM_PNG_FUNCTIONS(X)  \
  X(png_create_read_struct)       \
  X(png_create_info_struct)       \
  X(png_destroy_read_struct)      \
  X(png_set_read_fn)              \
  X(png_get_io_ptr)               \
  X(png_get_error_ptr)            \
  X(png_error)                    \
  X(png_longjmp)                  \
  X(png_set_longjmp_fn)           \
  X(png_set_keep_unknown_chunks)  \
  X(png_set_chunk_malloc_max)     \
  X(png_set_chunk_cache_max)      \
  X(png_set_user_limits)          \
  X(png_read_info)                \
  X(png_get_valid)                \
  X(png_set_expand)               \
  X(png_set_scale_16)             \
  X(png_get_interlace_type)       \
  X(png_set_interlace_handling)   \
  X(png_read_update_info)         \
  X(png_get_image_width)          \
  X(png_get_channels)             \
  X(png_get_rowbytes)             \
  X(png_read_row)                 \
  X(png_read_image)

struct PngLibrary {
#define SKYLOOM_DECLARE(name) decltype(&::name) name;
  SKYLOOM_PNG_FUNCTIONS(SKYLOOM_DECLARE)
#undef SKYLOOM_DECLARE
};

// libpng, opened on the first call from any thread and kept; null when it is not installed or lacks a
// function above, and then `MissingPngLibrary` says which.
[[nodiscard]] const PngLibrary* LoadPngLibrary();
[[nodiscard]] LoadError MissingPngLibrary();

// The table, for code that runs only once LoadPngLibrary has given it (a decoder past its check).
[[nodiscard]] inline const PngLibrary& Png() {
  const PngLibrary* png = LoadPngLibrary();
  Q_ASSERT(png != nullptr);
  return *png;
}

// The jump buffer of `png` that its errors leave by, as png_jmpbuf gives it.
[[nodiscard]] inline std::jmp_buf& JumpBufferOf(png_structp png) {
  return *Png().png_set_longjmp_fn(png, std::longjmp, sizeof(std::jmp_buf));
}

}  // namespace skyloom::picture
