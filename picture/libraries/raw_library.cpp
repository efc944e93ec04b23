#include "picture/libraries/raw_library.h"

#include "picture/libraries/shared_library.h"

namespace skyloom::picture {
namespace {

// Every function of the table, looked up in the file.
void ResolveAll(SharedLibrary& file, RawLibrary& raw) {
#define SKYLOOM_RESOLVE(name) file.Resolve(raw.name, #name);
  SKYLOOM_RAW_FUNCTIONS(SKYLOOM_RESOLVE)
#undef SKYLOOM_RESOLVE
}

// The file under the name the build linked against, and its functions once every one is found.
const LibraryFunctions<RawLibrary>& Loaded() {
  static const LibraryFunctions<RawLibrary> loaded(SKYLOOM_LIBRAW_SONAME, ResolveAll);
  return loaded;
}

}  // namespace

const RawLibrary* LoadRawLibrary() { return Loaded().Functions(); }

LoadError MissingRawLibrary() {
  return MissingLibrary(QStringLiteral("Camera raw"), QStringLiteral("LibRaw"), Loaded().File());
}

}  // namespace skyloom::picture
