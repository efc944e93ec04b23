/*
 * Fills one table of function pointers from two shared libraries and hands it out only when both
 * are complete. A function-local static, built on the first call, does the opening and all the
 * lookups, so a failed load also stays as it is until the process ends. The loading function and
 * the error report read that same object, so they agree.
 */
#include "picture/libraries/jxl_library.h"

#include <optional>

#include "picture/libraries/shared_library.h"

namespace skyloom::picture {
namespace {

// The files under the names the build linked against, and their functions once every one is found.
struct LoadedJxl {
  LoadedJxl();

  SharedLibrary decoder{SKYLOOM_LIBJXL_SONAME};
  SharedLibrary threads{SKYLOOM_LIBJXL_THREADS_SONAME};
  std::optional<JxlLibrary> functions;
};

LoadedJxl::LoadedJxl() {
  JxlLibrary jxl{};
#define SKYLOOM_RESOLVE_DECODER(name) decoder.Resolve(jxl.name, #name);
#define SKYLOOM_RESOLVE_THREADS(name) threads.Resolve(jxl.name, #name);
  SKYLOOM_JXL_FUNCTIONS(SKYLOOM_RESOLVE_DECODER)
  SKYLOOM_JXL_THREADS_FUNCTIONS(SKYLOOM_RESOLVE_THREADS)
#undef SKYLOOM_RESOLVE_DECODER
#undef SKYLOOM_RESOLVE_THREADS
  if (decoder.IsComplete() && threads.IsComplete()) functions = jxl;
}

const LoadedJxl& Loaded() {
  static const LoadedJxl loaded;
  return loaded;
}

}  // namespace

const JxlLibrary* LoadJxlLibrary() {
  const LoadedJxl& jxl = Loaded();
  return jxl.functions ? &*jxl.functions : nullptr;
}

LoadError MissingJxlLibrary() {
  const LoadedJxl& jxl = Loaded();
  // When both libraries have a problem, the decoder's is the one reported.
  return MissingLibrary(QStringLiteral("JPEG XL"), QStringLiteral("libjxl"),
                        jxl.decoder.IsComplete() ? jxl.threads : jxl.decoder);
}

}  // namespace skyloom::picture
