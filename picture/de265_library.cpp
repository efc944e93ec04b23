#include "picture/de265_library.h"

#include <optional>

#include "picture/shared_library.h"

namespace skyloom::picture {
namespace {

// The file under the name the build linked against, and its functions once every one is found.
struct LoadedDe265 {
  LoadedDe265();

  SharedLibrary file{SKYLOOM_LIBDE265_SONAME};
  std::optional<De265Library> functions;
};

LoadedDe265::LoadedDe265() {
  De265Library de265{};
#define SKYLOOM_RESOLVE(name) file.Resolve(de265.name, #name);
  SKYLOOM_DE265_FUNCTIONS(SKYLOOM_RESOLVE)
#undef SKYLOOM_RESOLVE
  if (file.IsComplete()) functions = de265;
}

}  // namespace

const De265Library* LoadDe265Library() {
  static const LoadedDe265 loaded;
  return loaded.functions ? &*loaded.functions : nullptr;
}

}  // namespace skyloom::picture
