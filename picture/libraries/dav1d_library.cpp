#include "picture/libraries/dav1d_library.h"

#include "picture/libraries/shared_library.h"

namespace skyloom::picture {
namespace {

// Every function of the table, looked up in the file.
void ResolveAll(SharedLibrary& file, Dav1dLibrary& dav1d) {
#define SKYLOOM_RESOLVE(name) file.Resolve(dav1d.name, #name);
  SKYLOOM_DAV1D_FUNCTIONS(SKYLOOM_RESOLVE)
#undef SKYLOOM_RESOLVE
}

// The file under the name the build linked against, and its functions once every one is found.
const LibraryFunctions<Dav1dLibrary>& Loaded() {
  static const LibraryFunctions<Dav1dLibrary> loaded(SKYLOOM_LIBDAV1D_SONAME, ResolveAll);
  return loaded;
}

}  // namespace

const Dav1dLibrary* LoadDav1dLibrary() { return Loaded().Functions(); }

}  // namespace skyloom::picture
