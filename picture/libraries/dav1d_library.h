#pragma once

#include <dav1d/dav1d.h>

namespace skyloom::picture {

// The dav1d functions the AV1 decoder plugin calls, one a row; a function added here is looked up with the
// others, with the type dav1d's header gives it, and dav1d counts as missing without it.
#define SKYLOOM_DAV1D_FUNCTIONS(X) \
  X(dav1d_default_settings)        \
  X(dav1d_open)                    \
  X(dav1d_close)                   \
  X(dav1d_data_wrap)               \
  X(dav1d_data_unref)              \
  X(dav1d_send_data)               \
  X(dav1d_get_picture)             \
  X(dav1d_picture_unref)

struct Dav1dLibrary {
#define SKYLOOM_DECLARE(name) decltype(&::name) name;
  SKYLOOM_DAV1D_FUNCTIONS(SKYLOOM_DECLARE)
#undef SKYLOOM_DECLARE
};

// dav1d, opened on the first call from any thread and kept; null when it is not installed or lacks a
// function above, and then libheif decodes AV1 with its own plugins.
[[nodiscard]] const Dav1dLibrary* LoadDav1dLibrary();

}  // namespace skyloom::picture
