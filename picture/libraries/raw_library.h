#pragma once

#include <libraw/libraw.h>

#include "picture/load_error.h"

namespace skyloom::picture {

// The functions of LibRaw's C interface that the camera raw decoder calls, one a row; a function added here
// is looked up with the others, with the type LibRaw's header gives it, and LibRaw counts as missing without
// it. The decoder reads and sets the picture's fields through the libraw_data_t they share.
#define SKYLOOM_RAW_FUNCTIONS(X)  \
  X(libraw_init)                  \
  X(libraw_close)                 \
  X(libraw_set_dataerror_handler) \
  X(libraw_open_buffer)           \
  X(libraw_unpack)                \
  X(libraw_unpack_thumb)          \
  X(libraw_dcraw_process)         \
  X(libraw_dcraw_make_mem_image)  \
  X(libraw_dcraw_clear_mem)       \
  X(libraw_strerror)

struct RawLibrary {
#define SKYLOOM_DECLARE(name) decltype(&::name) name;
  SKYLOOM_RAW_FUNCTIONS(SKYLOOM_DECLARE)
#undef SKYLOOM_DECLARE
};

// The thread-safe build of LibRaw, opened on the first call from any thread and kept; null when it is not
// installed or lacks a function above, and then `MissingRawLibrary` says which.
[[nodiscard]] const RawLibrary* LoadRawLibrary();
[[nodiscard]] LoadError MissingRawLibrary();

// The table, for code that runs only once LoadRawLibrary has given it (a decoder past its check).
[[nodiscard]] inline const RawLibrary& Raw() {
  const RawLibrary* raw = LoadRawLibrary();
  Q_ASSERT(raw != nullptr);
  return *raw;
}

}  // namespace skyloom::picture
