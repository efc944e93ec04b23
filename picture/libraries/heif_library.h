#pragma once

#include <memory>

#include <libheif/heif.h>

#include "picture/load_error.h"

namespace skyloom::picture {

// The libheif functions the HEIF decoder and its AV1 decoder plugin call, one a row; a function added here
// is looked up with the others, with the type libheif's header gives it, and libheif counts as missing
// without it.
#define SKYLOOM_HEIF_FUNCTIONS(X)                         \
  X(heif_check_filetype)                                  \
  X(heif_main_brand)                                      \
  X(heif_context_alloc)                                   \
  X(heif_context_free)                                    \
  X(heif_context_set_maximum_image_size_limit)            \
  X(heif_context_read_from_memory_without_copy)           \
  X(heif_context_get_primary_image_handle)                \
  X(heif_image_handle_release)                            \
  X(heif_image_handle_get_width)                          \
  X(heif_image_handle_get_height)                         \
  X(heif_image_handle_has_alpha_channel)                  \
  X(heif_image_handle_get_luma_bits_per_pixel)            \
  X(heif_image_handle_get_ispe_width)                     \
  X(heif_image_handle_get_ispe_height)                    \
  X(heif_decoding_options_alloc)                          \
  X(heif_decoding_options_free)                           \
  X(heif_decode_image)                                    \
  X(heif_image_release)                                   \
  X(heif_image_get_colorspace)                            \
  X(heif_image_get_chroma_format)                         \
  X(heif_image_has_channel)                               \
  X(heif_image_get_width)                                 \
  X(heif_image_get_height)                                \
  X(heif_image_get_bits_per_pixel)                        \
  X(heif_image_get_bits_per_pixel_range)                  \
  X(heif_image_get_plane_readonly)                        \
  X(heif_image_get_nclx_color_profile)                    \
  X(heif_nclx_color_profile_free)                         \
  X(heif_image_is_premultiplied_alpha)                    \
  /* for the AV1 decoder plugin */                        \
  X(heif_register_decoder_plugin)                         \
  X(heif_image_create)                                    \
  X(heif_image_add_plane)                                 \
  X(heif_image_get_plane)                                 \
  X(heif_nclx_color_profile_alloc)                        \
  X(heif_nclx_color_profile_set_matrix_coefficients)      \
  X(heif_nclx_color_profile_set_color_primaries)          \
  X(heif_nclx_color_profile_set_transfer_characteristics) \
  X(heif_image_set_nclx_color_profile)

struct HeifLibrary {
#define SKYLOOM_DECLARE(name) decltype(&::name) name;
  SKYLOOM_HEIF_FUNCTIONS(SKYLOOM_DECLARE)
#undef SKYLOOM_DECLARE
};

// libheif, opened on the first call from any thread and kept; null when it is not installed or lacks a
// function above, and then `MissingHeifLibrary` says which.
[[nodiscard]] const HeifLibrary* LoadHeifLibrary();
[[nodiscard]] LoadError MissingHeifLibrary();

// The table, for code that runs only once LoadHeifLibrary has given it (a decoder past its check).
[[nodiscard]] inline const HeifLibrary& Heif() {
  const HeifLibrary* heif = LoadHeifLibrary();
  Q_ASSERT(heif != nullptr);
  return *heif;
}

// Owners of libheif's objects, released through the table.
struct HeifDeleter {
  void operator()(heif_context* context) const { Heif().heif_context_free(context); }
  void operator()(heif_image_handle* handle) const { Heif().heif_image_handle_release(handle); }
  void operator()(heif_image* image) const { Heif().heif_image_release(image); }
  void operator()(heif_decoding_options* options) const { Heif().heif_decoding_options_free(options); }
};
template <typename Object>
using HeifOwned = std::unique_ptr<Object, HeifDeleter>;

}  // namespace skyloom::picture
