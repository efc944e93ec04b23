#include "picture/libraries/png_library.h"

#include "picture/libraries/shared_library.h"

namespace skyloom::picture {
namespace {

// Every function of the table, looked up in the file.
void ResolveAll(SharedLibrary& file, PngLibrary& png) {
#define SKYLOOM_RESOLVE(name) file.Resolve(png.name, #name);
  SKYLOOM_PNG_FUNCTIONS(SKYLOOM_RESOLVE)
#undef SKYLOOM_RESOLVE
}

// The file under the name the build linked against, and its functions once every one is found.
const LibraryFunctions<PngLibrary>& Loaded() {
  static const LibraryFunctions<PngLibrary> loaded(SKYLOOM_LIBPNG_SONAME, ResolveAll);
  return loaded;
}

}  // namespace

const PngLibrary* LoadPngLibrary() { return Loaded().Functions(); }

LoadError MissingPngLibrary() {
  return MissingLibrary(QStringLiteral("PNG"), QStringLiteral("libpng"), Loaded().File());
}

}  // namespace skyloom::picture
