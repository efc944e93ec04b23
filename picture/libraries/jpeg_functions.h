#pragma once

// jpeglib.h needs FILE and size_t declared first.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

namespace skyloom::picture {

// The libjpeg functions the JPEG decoder calls, one a row, in a table that the decoder is handed: the
// desktop's opened from the library on first use (jpeg_library.h), the web page's the functions of the
// libjpeg built into it. A function added here is looked up with the others, with the type libjpeg's header
// gives it, and libjpeg counts as missing without it. The jpeg_create_decompress of the header is
// jpeg_CreateDecompress with the version and size the program was built against; skipping rows came with
// libjpeg-turbo 1.5.
#define SKYLOOM_JPEG_FUNCTIONS(X) \
  X(jpeg_std_error)               \
  X(jpeg_CreateDecompress)        \
  X(jpeg_destroy_decompress)      \
  X(jpeg_mem_src)                 \
  X(jpeg_read_header)             \
  X(jpeg_calc_output_dimensions)  \
  X(jpeg_start_decompress)        \
  X(jpeg_read_scanlines)          \
  X(jpeg_skip_scanlines)          \
  X(jpeg_finish_decompress)       \
  X(jpeg_abort_decompress)

struct JpegFunctions {
#define SKYLOOM_DECLARE(name) decltype(&::name) name;
  SKYLOOM_JPEG_FUNCTIONS(SKYLOOM_DECLARE)
#undef SKYLOOM_DECLARE
};

}  // namespace skyloom::picture
