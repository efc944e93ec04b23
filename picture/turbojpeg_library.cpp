#include "picture/turbojpeg_library.h"

#include "picture/shared_library.h"

namespace skyloom::picture {
namespace {

// Every function of the table, looked up in the file.
void ResolveAll(SharedLibrary& file, TurboJpegLibrary& turbo) {
#define SKYLOOM_RESOLVE(name) file.Resolve(turbo.name, #name);
  SKYLOOM_TURBOJPEG_FUNCTIONS(SKYLOOM_RESOLVE)
#undef SKYLOOM_RESOLVE
}

// The file under the name the build linked against, and its functions once every one is found.
const LibraryFunctions<TurboJpegLibrary>& Loaded() {
  static const LibraryFunctions<TurboJpegLibrary> loaded(SKYLOOM_TURBOJPEG_SONAME, ResolveAll);
  return loaded;
}

}  // namespace

const TurboJpegLibrary* LoadTurboJpegLibrary() { return Loaded().Functions(); }

LoadError MissingTurboJpegLibrary() {
  return MissingLibrary(QStringLiteral("Camera raw"), QStringLiteral("TurboJPEG"), Loaded().File());
}

}  // namespace skyloom::picture
