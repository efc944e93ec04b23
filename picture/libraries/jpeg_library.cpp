#include "picture/libraries/jpeg_library.h"

#include "picture/libraries/shared_library.h"

namespace skyloom::picture {
namespace {

// Every function of the table, looked up in the file.
void ResolveAll(SharedLibrary& file, JpegFunctions& jpeg) {
#define SKYLOOM_RESOLVE(name) file.Resolve(jpeg.name, #name);
  SKYLOOM_JPEG_FUNCTIONS(SKYLOOM_RESOLVE)
#undef SKYLOOM_RESOLVE
}

// The file under the name the build linked against, and its functions once every one is found.
const LibraryFunctions<JpegFunctions>& Loaded() {
  static const LibraryFunctions<JpegFunctions> loaded(SKYLOOM_LIBJPEG_SONAME, ResolveAll);
  return loaded;
}

}  // namespace

const JpegFunctions* LoadJpegLibrary() { return Loaded().Functions(); }

LoadError MissingJpegLibrary() {
  return MissingLibrary(QStringLiteral("JPEG"), QStringLiteral("libjpeg"), Loaded().File());
}

}  // namespace skyloom::picture
