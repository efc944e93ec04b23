#include "picture/libraries/heif_library.h"

#include "picture/libraries/shared_library.h"

namespace skyloom::picture {
namespace {

// Every function of the table, looked up in the file.
void ResolveAll(SharedLibrary& file, HeifLibrary& heif) {
#define SKYLOOM_RESOLVE(name) file.Resolve(heif.name, #name);
  SKYLOOM_HEIF_FUNCTIONS(SKYLOOM_RESOLVE)
#undef SKYLOOM_RESOLVE
}

// The file under the name the build linked against, and its functions once every one is found.
const LibraryFunctions<HeifLibrary>& Loaded() {
  static const LibraryFunctions<HeifLibrary> loaded(SKYLOOM_LIBHEIF_SONAME, ResolveAll);
  return loaded;
}

}  // namespace

const HeifLibrary* LoadHeifLibrary() { return Loaded().Functions(); }

LoadError MissingHeifLibrary() {
  return MissingLibrary(QStringLiteral("HEIF and AVIF"), QStringLiteral("libheif"), Loaded().File());
}

}  // namespace skyloom::picture
