#pragma once

#include <jxl/decode.h>
#include <jxl/thread_parallel_runner.h>

#include "picture/load_error.h"

namespace skyloom::picture {

// The libjxl functions the JPEG XL decoder calls, one a row; a function added here is looked up with the
// others, with the type libjxl's header gives it, and libjxl counts as missing without it.
#define SKYLOOM_JXL_FUNCTIONS(X)                \
  X(JxlSignatureCheck)                          \
  X(JxlDecoderCreate)                           \
  X(JxlDecoderDestroy)                          \
  X(JxlDecoderSubscribeEvents)                  \
  X(JxlDecoderSetProgressiveDetail)             \
  X(JxlDecoderSetParallelRunner)                \
  X(JxlDecoderSetKeepOrientation)               \
  X(JxlDecoderSetInput)                         \
  X(JxlDecoderProcessInput)                     \
  X(JxlDecoderGetBasicInfo)                     \
  X(JxlDecoderSetMultithreadedImageOutCallback) \
  X(JxlDecoderGetIntendedDownsamplingRatio)     \
  X(JxlDecoderFlushImage)
// And those of libjxl_threads.
#define SKYLOOM_JXL_THREADS_FUNCTIONS(X) \
  X(JxlThreadParallelRunner)             \
  X(JxlThreadParallelRunnerCreate)       \
  X(JxlThreadParallelRunnerDestroy)

struct JxlLibrary {
#define SKYLOOM_DECLARE(name) decltype(&::name) name;
  SKYLOOM_JXL_FUNCTIONS(SKYLOOM_DECLARE)
  SKYLOOM_JXL_THREADS_FUNCTIONS(SKYLOOM_DECLARE)
#undef SKYLOOM_DECLARE
};

// libjxl and libjxl_threads, opened on the first call from any thread and kept; null when either is not
// installed or lacks a function above, and then `MissingJxlLibrary` says which.
[[nodiscard]] const JxlLibrary* LoadJxlLibrary();
[[nodiscard]] LoadError MissingJxlLibrary();

// The table, for code that runs only once LoadJxlLibrary has given it (a decoder past its check).
[[nodiscard]] inline const JxlLibrary& Jxl() {
  const JxlLibrary* jxl = LoadJxlLibrary();
  Q_ASSERT(jxl != nullptr);
  return *jxl;
}

}  // namespace skyloom::picture
