#include "picture/libraries/tiff_library.h"

#include "picture/libraries/shared_library.h"

namespace skyloom::picture {
namespace {

// Every function of the table, looked up in the file.
void ResolveAll(SharedLibrary& file, TiffLibrary& tiff) {
#define SKYLOOM_RESOLVE(name) file.Resolve(tiff.name, #name);
  SKYLOOM_TIFF_FUNCTIONS(SKYLOOM_RESOLVE)
#undef SKYLOOM_RESOLVE
}

// The file under the name the build linked against, and its functions once every one is found.
const LibraryFunctions<TiffLibrary>& Loaded() {
  static const LibraryFunctions<TiffLibrary> loaded(SKYLOOM_LIBTIFF_SONAME, ResolveAll);
  return loaded;
}

}  // namespace

const TiffLibrary* LoadTiffLibrary() { return Loaded().Functions(); }

LoadError MissingTiffLibrary() {
  return MissingLibrary(QStringLiteral("TIFF"), QStringLiteral("libtiff"), Loaded().File());
}

}  // namespace skyloom::picture
