#pragma once

#include <libde265/de265.h>

namespace skyloom::picture {

// The libde265 functions the HEVC decoder plugin calls, one a row; a function added here is looked up with
// the others, with the type libde265's header gives it, and libde265 counts as missing without it.
#define SKYLOOM_DE265_FUNCTIONS(X)            \
  X(de265_new_decoder)                        \
  X(de265_free_decoder)                       \
  X(de265_start_worker_threads)               \
  X(de265_set_image_allocation_functions)     \
  X(de265_set_image_plane)                    \
  X(de265_push_NAL)                           \
  X(de265_flush_data)                         \
  X(de265_decode)                             \
  X(de265_get_next_picture)                   \
  X(de265_release_next_picture)               \
  X(de265_get_chroma_format)                  \
  X(de265_get_image_width)                    \
  X(de265_get_image_height)                   \
  X(de265_get_image_plane)                    \
  X(de265_get_bits_per_pixel)                 \
  X(de265_get_image_plane_user_data)          \
  X(de265_get_image_full_range_flag)          \
  X(de265_get_image_colour_primaries)         \
  X(de265_get_image_transfer_characteristics) \
  X(de265_get_image_matrix_coefficients)

struct De265Library {
#define SKYLOOM_DECLARE(name) decltype(&::name) name;
  SKYLOOM_DE265_FUNCTIONS(SKYLOOM_DECLARE)
#undef SKYLOOM_DECLARE
};

// libde265, opened on the first call from any thread and kept; null when it is not installed or lacks a
// function above, and then libheif decodes HEVC with its own plugin.
[[nodiscard]] const De265Library* LoadDe265Library();

}  // namespace skyloom::picture
