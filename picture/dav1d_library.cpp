#include "picture/dav1d_library.h"

#include <optional>

#include "picture/shared_library.h"

namespace skyloom::picture {
namespace {

// The file under the name the build linked against, and its functions once every one is found.
struct LoadedDav1d {
  LoadedDav1d();

  SharedLibrary file{SKYLOOM_LIBDAV1D_SONAME};
  std::optional<Dav1dLibrary> functions;
};

LoadedDav1d::LoadedDav1d() {
  Dav1dLibrary dav1d{};
#define SKYLOOM_RESOLVE(name) file.Resolve(dav1d.name, #name);
  SKYLOOM_DAV1D_FUNCTIONS(SKYLOOM_RESOLVE)
#undef SKYLOOM_RESOLVE
  if (file.IsComplete()) functions = dav1d;
}

}  // namespace

const Dav1dLibrary* LoadDav1dLibrary() {
  static const LoadedDav1d loaded;
  return loaded.functions ? &*loaded.functions : nullptr;
}

}  // namespace skyloom::picture
