#include "picture/heif_library.h"

#include <optional>

#include "picture/shared_library.h"

namespace skyloom::picture {
namespace {

// The file under the name the build linked against, and its functions once every one is found.
struct LoadedHeif {
  LoadedHeif();

  SharedLibrary file{SKYLOOM_LIBHEIF_SONAME};
  std::optional<HeifLibrary> functions;
};

LoadedHeif::LoadedHeif() {
  HeifLibrary heif{};
#define SKYLOOM_RESOLVE(name) file.Resolve(heif.name, #name);
  SKYLOOM_HEIF_FUNCTIONS(SKYLOOM_RESOLVE)
#undef SKYLOOM_RESOLVE
  if (file.IsComplete()) functions = heif;
}

const LoadedHeif& Loaded() {
  static const LoadedHeif loaded;
  return loaded;
}

}  // namespace

const HeifLibrary* LoadHeifLibrary() {
  const LoadedHeif& heif = Loaded();
  return heif.functions ? &*heif.functions : nullptr;
}

LoadError MissingHeifLibrary() {
  return MissingLibrary(QStringLiteral("HEIF and AVIF"), QStringLiteral("libheif"), Loaded().file);
}

}  // namespace skyloom::picture
